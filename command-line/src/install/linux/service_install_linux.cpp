// `service install` and `service uninstall` on Linux: a sandboxed systemd unit that starts the
// program with --service at boot, enabled and disabled with systemctl.
#include "install/linux/service_install_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "install/linux/systemd_escapes_linux.h"
#include "mirabex/hal/os_error.h"
#include "mirabex/hal/process.h"
#include "mirabex/hal/program_trust.h"
#include "mirabex/hal/roots.h"
#include "mirabex/hal/text.h"
#include "mirabex/os/file_io.h"
#include "service/service_names.h"

namespace mirabex::cli::linux_service {

namespace {

std::string unit_file_name() { return std::string(kServiceName) + ".service"; }

// ExecStart takes C-like quoting; systemd expands % specifiers in the program's path even
// there, but $ variables only in the words that follow it, and takes $$ in the path as two
// dollars. Quotes and backslashes never get this far (exec_start_fault).
std::string quoted_for_exec_start(const std::string& path) {
    std::string out = "\"";
    for (const char c : path) {
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

// systemd refuses an executable's name that holds a control character, a quote or a backslash,
// quoted and escaped or not, and drops an ExecStart= line that is not UTF-8 or holds a
// noncharacter: the unit would be enabled and never started. The reason, or nullopt.
std::optional<std::string> exec_start_fault(const std::string& path) {
    if (!text::is_valid_utf8(path)) return std::string("chemin de l'exécutable non UTF-8, refusé par systemd");
    for (std::size_t pos = 0; pos < path.size();) {
        const auto c = static_cast<std::uint32_t>(text::next_code_point(path, pos));
        if (c < 0x20 || c == 0x7f) {
            return fmt::format("chemin de l'exécutable avec le caractère de contrôle 0x{:02x}, refusé par systemd", c);
        }
        if (c == '"' || c == '\'' || c == '\\') {
            return fmt::format("chemin de l'exécutable avec le caractère {}, refusé par systemd", static_cast<char>(c));
        }
        if ((c >= 0xfdd0 && c <= 0xfdef) || (c & 0xfffe) == 0xfffe) {
            return fmt::format("chemin de l'exécutable avec le non-caractère U+{:04X}, refusé par systemd", c);
        }
    }
    return std::nullopt;
}

// A file system mounted nosuid is one whose programs must gain no rights from where they lie,
// which a unit started as root at every boot would give them: removable media are mounted so,
// and whoever mounted one can put another medium at the same path. The reason, or nullopt.
std::optional<std::string> mount_fault(const std::string& executable) {
    struct statvfs info{};
    if (::statvfs(executable.c_str(), &info) != 0) {
        return "système de fichiers de l'exécutable introuvable : " + hal::last_os_error_text();
    }
    if ((info.f_flag & ST_NOSUID) != 0) {
        return std::string("exécutable sur un système de fichiers monté nosuid, comme un support amovible : installez mirabex ailleurs");
    }
    return std::nullopt;
}

// Runs `program` (systemctl, systemd-analyze) with `args`, no shell, looked up in trusted
// folders only: what it wrote on its standard output, or the cause, with the program's own
// first line of complaint when it gave one, which may quote a name as it found it.
Result<std::string, std::string> run_manager(const SystemdSetup& setup, const std::string& program,
                                             const std::vector<std::string>& args) {
    hal::ProgramOptions options;
    options.folders = setup.program_folders;
    const std::string what = program + " " + args.front();
    auto run = hal::run_program_captured(program, args, options);
    if (!run) {
        if (run.error().kind == hal::ProgramError::Kind::TimedOut) return fail(what + " : délai dépassé");
        return fail(what + " : " + run.error().text);
    }
    if (run->exit_code == 0) return std::move(run->standard_output);
    std::string cause = fmt::format("{} : code de sortie {}", what, run->exit_code);
    std::string_view first_line = text::trim(run->standard_error);
    first_line = text::trim(first_line.substr(0, first_line.find_first_of("\r\n")));
    if (!first_line.empty()) cause += " : " + text::escape_controls(first_line);
    return fail(std::move(cause));
}

Status<std::string> run_systemctl(const SystemdSetup& setup, const std::vector<std::string>& args) {
    if (auto run = run_manager(setup, "systemctl", args); !run) return fail(std::move(run).error());
    return Unit{};
}

// The analyzer takes --recursive-errors= from systemd 250 on, and an older one refuses the
// whole command line for it: it is asked only where its first line, "systemd N (...)", says N
// is 250 or more. False where it is missing, or cannot tell its version.
bool analyzer_checks_units(const SystemdSetup& setup, std::string_view analyzer) {
    hal::ProgramOptions options;
    options.folders = setup.program_folders;
    auto version = hal::run_program_captured(analyzer, {"--version"}, options);
    if (!version || version->exit_code != 0) return false;
    constexpr std::string_view name = "systemd ";
    const std::string_view said = version->standard_output;
    if (!said.starts_with(name)) return false;
    unsigned number = 0;
    const char* digits = said.data() + name.size();
    const auto [end, error] = std::from_chars(digits, said.data() + said.size(), number);
    return error == std::errc{} && end != digits && number >= 250;
}

// systemd loads a unit it refuses all the same, and enables it: installed in name only, it
// never starts. Its analyzer reads the unit as the manager would. The unit's own warnings count,
// since a directive dropped is a sandbox the service runs without; those of the units it
// depends on do not, as they are not this install's to mend. Where the analyzer is not
// installed, or too old to leave those units out, nothing is checked before the manager loads
// the unit.
Status<std::string> verify_unit(const SystemdSetup& setup, const std::string& path) {
    constexpr std::string_view analyzer = "systemd-analyze";
    if (!analyzer_checks_units(setup, analyzer)) return Unit{};
    auto verified = run_manager(setup, std::string(analyzer), {"verify", "--recursive-errors=no", path});
    if (!verified) return fail(std::move(verified).error());
    return Unit{};
}

// The value of `key` in what systemctl show printed, one KEY=value a line, as it printed it;
// empty where it is missing.
std::string property_of(std::string_view shown, std::string_view key) {
    while (!shown.empty()) {
        const std::string_view line = shown.substr(0, shown.find('\n'));
        shown.remove_prefix(std::min(shown.size(), line.size() + 1));
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
            return std::string(line.substr(key.size() + 1));
        }
    }
    return {};
}

// What the manager has made of the unit: its LoadState= and ActiveState=, each empty where it
// could not say (no manager running, or none that answers).
struct UnitState {
    std::string load, active;
};

UnitState unit_state(const SystemdSetup& setup) {
    auto shown = run_manager(setup, "systemctl", {"show", "--property=LoadState", "--property=ActiveState", unit_file_name()});
    if (!shown) return {};
    return {property_of(*shown, "LoadState"), property_of(*shown, "ActiveState")};
}

// systemd hands the unit's properties on over D-Bus, which carries only UTF-8: one drop-in name
// that is not makes every systemctl show (and status) of the unit fail, while the drop-in
// applies all the same. Where `failure` is such a show's, the cause names those drop-ins of the
// unit's own folders, since the failure alone says nothing of them.
std::string show_failure(const SystemdSetup& setup, std::string failure) {
    std::string unnamed;
    std::size_t count = 0;
    for (const DropInFile& file : drop_in_files(setup.drop_in_folders)) {
        if (text::is_valid_utf8(file.path)) continue;
        unnamed += (count++ == 0 ? "" : ", ") + text::escape_controls(file.path);
    }
    if (count == 0) return failure;
    if (count == 1) {
        return failure + " ; fichier complémentaire au nom non UTF-8, que systemd ne peut décrire : " + unnamed + " ; renommez-le";
    }
    return failure + " ; fichiers complémentaires aux noms non UTF-8, que systemd ne peut décrire : " + unnamed + " ; renommez-les";
}

// What systemd has loaded for the unit, as systemctl show printed it: where from, whether masked,
// and the drop-ins it applies, in the order it applies them.
Result<std::string, std::string> loaded_unit(const SystemdSetup& setup) {
    auto shown = run_manager(setup, "systemctl",
                             {"show", "--property=LoadState", "--property=FragmentPath", "--property=DropInPaths", unit_file_name()});
    if (!shown) return fail(show_failure(setup, std::move(shown).error()));
    return shown;
}

// The service only answers its socket and runs the backlight script (sh, sed, tr) that writes
// an LED's brightness, all as root but without a single capability: root owns the socket folder
// and the LED attributes, so no permission check needs overriding. Everything else it could
// reach is taken away. Left out: PrivateUsers= (the service would see every login user's uid as
// nobody and refuse them all) and User= (the LED attributes are root's).
// The LED class entries are links into /sys/devices, where the write lands; no static path
// narrows that to the LEDs of one machine.
// Blocked system calls fail with EPERM instead of killing the service in the middle of a reply.
// No connect() at all: the service and its script only accept on their own socket (the check
// at start for a live service on it meets a folder systemd makes afresh), and daemons that trust
// uid 0 keep sockets outside /run too, under /var/lib for one, where a read-only mount does not
// stop a connect either.
// /run is an empty read-only folder of its own, where systemd mounts the socket folder back,
// writable: a read-only mount does not stop connect(), and the system bus and systemd's own
// sockets serve uid 0 whatever its capabilities, so a service taken over could ask them for a
// unit outside its sandbox. Its standard output and error are connected to the journal before
// it starts and need no socket in view; PrivateNetwork= keeps the abstract ones out of reach.
std::string sandbox_directives(const std::string& executable) {
    // Home folders are emptied for the service, and with them a program kept in one: such a
    // unit could never start. That program's home stays visible, read-only.
    std::string_view home = "yes";
    for (const std::string_view place : {"/home/", "/root/"}) {
        if (executable.starts_with(place)) home = "read-only";
    }
    return fmt::format(
        "RuntimeDirectory=mirabex\n"
        "RuntimeDirectoryMode=0755\n"
        "UMask=0077\n"
        "ProtectSystem=strict\n"
        "TemporaryFileSystem=/run:ro\n"
        "ProtectKernelTunables=yes\n"
        "ReadWritePaths=/sys/devices\n"
        "ProtectHome={}\n"
        "PrivateTmp=yes\n"
        "PrivateDevices=yes\n"
        "PrivateNetwork=yes\n"
        "IPAddressDeny=any\n"
        "RestrictAddressFamilies=AF_UNIX\n"
        "NoNewPrivileges=yes\n"
        "CapabilityBoundingSet=\n"
        "ProtectKernelModules=yes\n"
        "ProtectKernelLogs=yes\n"
        "ProtectControlGroups=yes\n"
        "ProtectClock=yes\n"
        "ProtectHostname=yes\n"
        "ProtectProc=invisible\n"
        "ProcSubset=pid\n"
        "PrivateMounts=yes\n"
        "RestrictNamespaces=yes\n"
        "RestrictRealtime=yes\n"
        "RestrictSUIDSGID=yes\n"
        "LockPersonality=yes\n"
        "MemoryDenyWriteExecute=yes\n"
        "SystemCallArchitectures=native\n"
        "SystemCallFilter=@system-service\n"
        "SystemCallFilter=~@privileged @resources\n"
        "SystemCallFilter=~connect\n"
        "SystemCallErrorNumber=EPERM\n",
        home);
}

std::string manager_unreachable(const std::string& cause) {
    return "gestionnaire de services inaccessible (" + cause + ") : invite administrateur requise";
}

}  // namespace

std::string running_executable_path() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

SystemdSetup system_systemd_setup() {
    SystemdSetup setup;
    const hal::linux_backend::LinuxRoots roots = hal::linux_backend::system_roots();
    setup.unit_dir = roots.etc + "/systemd/system";
    setup.runtime_unit_dir = roots.run + "/systemd/system";
    const std::string folder = "/" + unit_file_name() + ".d";
    setup.drop_in_folders = {
        {roots.etc + "/systemd/system" + folder, false},
        {roots.run + "/systemd/system" + folder, false},
        {roots.etc + "/systemd/system.control" + folder, true},
        {roots.run + "/systemd/system.control" + folder, true},
    };
    return setup;
}

Result<std::string, std::string> systemd_unit_text(const std::string& executable) {
    if (auto fault = exec_start_fault(executable)) return fail(*fault + " : installez mirabex ailleurs");
    // The unit gives the service a /tmp, a /var/tmp, a /run and a /dev of its own: a program
    // kept in one of those could never start. /run and /dev/shm are emptied at every boot too.
    for (const std::string_view place : {"/tmp", "/var/tmp", "/run", "/dev"}) {
        if (executable.starts_with(place) && executable.size() > place.size() && executable[place.size()] == '/') {
            return fail("exécutable sous " + std::string(place) + ", caché au service par son unité : installez mirabex ailleurs");
        }
    }
    return fmt::format(
        "[Unit]\n"
        "Description={}\n"
        "\n"
        "[Service]\n"
        "Type=simple\n"
        "ExecStart={} --service\n"
        "{}"
        "\n"
        "[Install]\n"
        "WantedBy=multi-user.target\n",
        kServiceDisplayName, quoted_for_exec_start(executable), sandbox_directives(executable));
}

namespace {

// A mask is an administrator's word that the service is not to run: an install does not
// override it, and says `how` it is masked and which command takes the mask away.
std::string masked_cause(const std::string& how, std::string_view unmask = "systemctl unmask") {
    return fmt::format("service {0} masqué ({1}) : {2} {0} le démasque", kServiceName, how, unmask);
}

Status<std::string> masked_refusal(const std::string& how, std::string_view unmask = "systemctl unmask") {
    return fail("création du service refusée (" + masked_cause(how, unmask) + ")");
}

// systemd loads the unit from the first folder of its search path that holds its name, and
// /etc/systemd/system.control and /run/systemd/system.control, where systemctl set-property
// keeps its settings, come before the folder this program writes in: a unit put there, or a
// mask, is what runs, and the unit this program wrote is never read. The file written at `path`
// counts as installed only where it is the one systemd loads (`shown`: its FragmentPath= and
// LoadState=), not masked; the cause of the refusal otherwise, naming the file and what lets
// the unit go, or nullopt.
std::optional<std::string> not_loaded_cause(std::string_view shown, const std::string& path) {
    const std::string fragment = property_of(shown, "FragmentPath"), load = property_of(shown, "LoadState");
    if (fragment.empty()) {
        return fmt::format("systemd ne charge pas le service {} depuis {} (LoadState={})", kServiceName, text::escape_controls(path),
                           text::escape_controls(load));
    }
    if (fragment != path) {
        const std::string there = text::escape_controls(fragment), ours = text::escape_controls(path);
        if (load == "masked") {
            return fmt::format("service {} masqué par {}, que systemd lit à la place de {} : supprimez-le puis lancez systemctl "
                               "daemon-reload",
                               kServiceName, there, ours);
        }
        return fmt::format("systemd charge le service {} depuis {}, et non depuis {} : supprimez-le puis lancez systemctl "
                           "daemon-reload",
                           kServiceName, there, ours);
    }
    if (load == "masked") return masked_cause("LoadState=masked");
    return std::nullopt;
}

// The very unit this program writes is there, at `path`. It counts as installed only as systemd
// makes it now, reloaded first, since systemd tells a drop-in put there since, another file for
// the unit or a mask, only once it has read the folders again: the file systemd loads, not
// masked, and started at boot, as an administrator may have disabled it by hand. The drop-ins
// that apply are named as at the first install: any of them may have come since.
Status<std::string> over_own_unit(const SystemdSetup& setup, const std::string& path, const LineWriter& out) {
    const auto refused = [](const std::string& cause) { return fail("création du service refusée (" + cause + ")"); };
    if (auto reloaded = run_systemctl(setup, {"daemon-reload"}); !reloaded) return refused(reloaded.error());
    auto shown = run_manager(setup, "systemctl",
                             {"show", "--property=LoadState", "--property=FragmentPath", "--property=UnitFileState",
                              "--property=DropInPaths", unit_file_name()});
    if (!shown) return refused(show_failure(setup, std::move(shown).error()));
    if (auto cause = not_loaded_cause(*shown, path)) return refused(*cause);
    // Installing is asking for the service at boot: one disabled since is enabled again, as the
    // user who runs install means it to start, and is told so.
    const std::string state = property_of(*shown, "UnitFileState");
    const bool enable = state != "enabled";
    if (enable) {
        if (auto enabled = run_systemctl(setup, {"enable", unit_file_name()}); !enabled) return refused(enabled.error());
    }
    for (const std::string& drop_in : shown_words(property_of(*shown, "DropInPaths"))) {
        out("fichier complémentaire appliqué au service : " + text::escape_controls(drop_in) + "\n");
    }
    out(fmt::format("le service {} est déjà installé\n", kServiceName));
    if (enable) {
        out(fmt::format("le service {} n'était plus activé au démarrage (UnitFileState={}) : activé de nouveau, démarré au "
                        "prochain reboot\n",
                        kServiceName, text::escape_controls(state)));
    }
    return Unit{};
}

// Over a unit already at `path`: installed only where it is the very `unit` this program
// writes, as systemd makes it. Anything else is a refusal that says what is there.
Status<std::string> over_found_unit(const SystemdSetup& setup, const std::string& path, const std::string& unit,
                                    const LineWriter& out) {
    const FoundUnit found = found_unit(path, unit);
    switch (found.kind) {
        case FoundUnit::Kind::Same:
            return over_own_unit(setup, path, out);
        case FoundUnit::Kind::Masked:
            return masked_refusal(found.said);
        case FoundUnit::Kind::SameProgram:
            return fail(fmt::format("création du service refusée (service {} déjà installé pour ce programme avec un autre "
                                    "texte : {} ; désinstallez-le puis installez-le de nouveau)",
                                    kServiceName, found.said));
        case FoundUnit::Kind::Other:
            break;
    }
    return fail(fmt::format("création du service refusée (un autre service {} est installé : {})", kServiceName, found.said));
}

// Writes `unit` (systemd_unit_text) as the service's unit and enables it.
Status<std::string> install_unit_text(const SystemdSetup& setup, const std::string& unit, const LineWriter& out) {
    // systemctl mask --runtime puts its mask in /run, which systemd reads after /etc: it never
    // hides a unit there, and systemd says nothing of it. It is an administrator's word that the
    // service is not to run until the next boot all the same, which an install would override.
    if (!setup.runtime_unit_dir.empty()) {
        if (const FoundUnit runtime = found_unit(setup.runtime_unit_dir + "/" + unit_file_name(), unit);
            runtime.kind == FoundUnit::Kind::Masked) {
            return masked_refusal(runtime.said, "systemctl unmask --runtime");
        }
    }
    const std::string path = setup.unit_dir + "/" + unit_file_name();
    os::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!fd) {
        if (errno == EEXIST) return over_found_unit(setup, path, unit, out);
        return fail(manager_unreachable(hal::last_os_error_text()));
    }
    // A unit is the system's, 0644 as packages install theirs, for systemctl cat and whoever
    // wants to know what runs as root: the umask of whoever installed it does not decide.
    int error = ::fchmod(fd.get(), 0644) == 0 ? 0 : errno;
    if (error == 0) error = os::write_all(fd.get(), unit);
    if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
    if (const int closed = fd.close(); error == 0) error = closed;
    // Each drop-in changes what runs as root, and may have been left by an earlier install or by
    // anyone who once had root: systemd is asked for them once it has loaded the unit, before
    // the unit is enabled, and they are named once it is, as a unit taken back has none. None
    // stops the install: an administrator may have put one there on purpose, a refusal would
    // leave no way to have the service with it, and they lie in folders only root may write.
    // Another file systemd loads for the unit in its place does, as the unit would be enabled
    // and said installed while another program runs under its name.
    Status<std::string> enabled = Unit{};
    std::vector<std::string> drop_ins;
    if (error != 0) {
        enabled = fail(hal::os_error_text(error));
    } else if (enabled = verify_unit(setup, path); enabled) {
        if (enabled = run_systemctl(setup, {"daemon-reload"}); enabled) {
            if (auto loaded = loaded_unit(setup); !loaded) {
                enabled = fail(std::move(loaded).error());
            } else if (auto cause = not_loaded_cause(*loaded, path)) {
                enabled = fail(std::move(*cause));
            } else {
                drop_ins = shown_words(property_of(*loaded, "DropInPaths"));
                enabled = run_systemctl(setup, {"enable", unit_file_name()});
            }
        }
    }
    if (!enabled) {
        // A half-made registration would make the next install claim it is already there.
        ::unlink(path.c_str());
        return fail("création du service refusée (" + enabled.error() + ")");
    }
    for (const std::string& drop_in : drop_ins) {
        out("fichier complémentaire appliqué au service : " + text::escape_controls(drop_in) + "\n");
    }
    out(fmt::format("service {} installé et démarré au prochain reboot\n", kServiceName));
    out(fmt::format("démarrez-le avec : systemctl start {}\n", kServiceName));
    return Unit{};
}

}  // namespace

Status<std::string> install_systemd_unit(const SystemdSetup& setup, const std::string& executable,
                                         const LineWriter& out) {
    auto unit = systemd_unit_text(executable);
    if (!unit) return fail("création du service refusée (" + unit.error() + ")");
    return install_unit_text(setup, *unit, out);
}

namespace {

// What uninstall does not remove, as it did not make it: the drop-ins of the unit's own folders,
// which would apply to the next install.
void name_kept_drop_ins(const SystemdSetup& setup, const LineWriter& out) {
    const std::vector<DropInFile> kept = drop_in_files(setup.drop_in_folders);
    for (const DropInFile& file : kept) {
        out((file.set_property ? "réglage de systemctl set-property conservé : " : "fichier complémentaire conservé : ") +
            text::escape_controls(file.path) + "\n");
    }
    if (!kept.empty()) out(fmt::format("retirez-les avec : systemctl revert {}\n", kServiceName));
}

// What else systemd loads for the unit, which uninstall did not make either and which outlives
// the unit it removed: a file for the unit in a folder systemd reads before the one this program
// writes in, or after it, or a mask there, such as systemctl mask --runtime puts in /run and
// systemd heeds only once the unit is gone. Asked of systemd, once reloaded where the unit was
// removed; nothing is said where it cannot tell.
void name_kept_unit(const SystemdSetup& setup, const std::string& path, const LineWriter& out) {
    auto shown = run_manager(setup, "systemctl", {"show", "--property=LoadState", "--property=FragmentPath", unit_file_name()});
    if (!shown) return;
    const std::string fragment = property_of(*shown, "FragmentPath");
    if (fragment.empty() || fragment == path) return;
    const std::string named = text::escape_controls(fragment);
    if (property_of(*shown, "LoadState") != "masked") {
        out("fichier d'unité conservé, que systemd charge : " + named + "\n");
        out("supprimez-le puis lancez : systemctl daemon-reload\n");
    } else if (fragment == setup.runtime_unit_dir + "/" + unit_file_name()) {
        out("masque de systemctl mask --runtime conservé : " + named + "\n");
        out(fmt::format("retirez-le avec : systemctl unmask --runtime {}\n", kServiceName));
    } else {
        out("masque conservé : " + named + "\n");
        out("supprimez-le puis lancez : systemctl daemon-reload\n");
    }
}

}  // namespace

Status<std::string> uninstall_systemd_unit(const SystemdSetup& setup, const LineWriter& out) {
    const std::string path = setup.unit_dir + "/" + unit_file_name();
    struct stat info{};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            name_kept_unit(setup, path, out);
            name_kept_drop_ins(setup, out);
            out(fmt::format("le service {} n'est pas installé\n", kServiceName));
            return Unit{};
        }
        return fail("ouverture du service refusée (" + hal::last_os_error_text() + ")");
    }
    if (::access(setup.unit_dir.c_str(), W_OK) != 0) return fail(manager_unreachable(hal::last_os_error_text()));
    // A unit added with systemctl link is a link in the unit folder, which disable itself takes
    // away; systemd then no longer has the unit loaded, and refuses to stop it unless it runs:
    // the stop is asked of such a unit only where it runs, or where the manager could not say.
    std::optional<std::string> linked;
    if (S_ISLNK(info.st_mode)) {
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        linked = n < 0 ? std::string() : text::escape_controls(std::string_view(target.data(), static_cast<std::size_t>(n)));
    }
    // --now stops the running service too: removed but running, it would go on serving as root.
    // systemd refuses to stop a unit it could not load unless it runs ("not loaded"), and
    // disables and forgets it like any other; where the manager could not say, the stop is asked.
    const UnitState state = unit_state(setup);
    const bool loaded = state.load.empty() || state.load == "loaded";
    const bool stop = (loaded && !linked) || state.active != "inactive";
    std::vector<std::string> disable = {"disable", "--now", unit_file_name()};
    if (!stop) disable.erase(disable.begin() + 1);
    if (auto disabled = run_systemctl(setup, disable); !disabled) {
        return fail("suppression du service refusée (" + disabled.error() + ")");
    }
    bool taken_by_disable = false;
    if (::unlink(path.c_str()) != 0) {
        if (errno != ENOENT || !linked) return fail("suppression du service refusée (" + hal::last_os_error_text() + ")");
        taken_by_disable = true;
    }
    // The unit is gone either way; a failed reload only delays systemd noticing it.
    (void)run_systemctl(setup, {"daemon-reload"});
    if (!loaded) {
        out(fmt::format("le service {} n'est pas chargé par systemd ({}) : {}\n", kServiceName, text::escape_controls(state.load),
                        stop ? "arrêté, désactivé et supprimé" : "désactivé et supprimé sans arrêt"));
    }
    if (taken_by_disable) {
        out(fmt::format("le service {} était un lien vers {} (systemctl link) : lien retiré par systemctl disable, {} conservé\n",
                        kServiceName, *linked, *linked));
    }
    name_kept_unit(setup, path, out);
    name_kept_drop_ins(setup, out);
    out(fmt::format("service {} désinstallé\n", kServiceName));
    return Unit{};
}

}  // namespace mirabex::cli::linux_service

namespace mirabex::cli {

Status<std::string> install_service(const LineWriter& out) {
    const std::string executable = linux_service::running_executable_path();
    if (executable.empty()) return fail("chemin de l'exécutable introuvable : " + hal::last_os_error_text());
    // systemd will start this file as root at every boot: whoever could change it would run as root.
    if (auto fault = hal::program_place_fault(executable, hal::ProgramPlace::File)) {
        return fail("exécutable non protégé : " + text::escape_controls(*fault) +
                    " ; installez mirabex dans un dossier que seul root peut modifier");
    }
    // What the path itself makes of the unit is told first: /tmp and /run are often mounted nosuid too.
    auto unit = linux_service::systemd_unit_text(executable);
    if (!unit) return fail("création du service refusée (" + unit.error() + ")");
    if (auto fault = linux_service::mount_fault(executable)) return fail("création du service refusée (" + *fault + ")");
    return linux_service::install_unit_text(linux_service::system_systemd_setup(), *unit, out);
}

Status<std::string> uninstall_service(const LineWriter& out) {
    return linux_service::uninstall_systemd_unit(linux_service::system_systemd_setup(), out);
}

}  // namespace mirabex::cli
