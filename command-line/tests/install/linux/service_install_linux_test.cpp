// `service install` and `service uninstall` on Linux against a unit folder in a temporary root
// and a fake systemctl and systemd-analyze that record their arguments and fail on demand.
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "mirabex/hal/backlight.h"
#include "mirabex/hal/os_error.h"
#include "mirabex/hal/process.h"
#include "support/linux/program_run.h"
#include "install/linux/service_install_linux.h"
#include "support/file_text.h"
#include "support/linux/bounded_wait.h"
#include "support/linux/scoped_umask.h"
#include "support/linux/unprivileged.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace mirabex::cli::linux_service {
namespace {

namespace fs = std::filesystem;

using testing::read_whole_file;

const std::string kUnitName = "MirabexHal.service";

std::string unit_for(const std::string& exec_start, const std::string& home = "yes") {
    return "[Unit]\n"
           "Description=Mirabex HAL (accès matériel privilégié)\n"
           "\n"
           "[Service]\n"
           "Type=simple\n"
           "ExecStart=" + exec_start + " --service\n"
           "RuntimeDirectory=mirabex\n"
           "RuntimeDirectoryMode=0755\n"
           "UMask=0077\n"
           "ProtectSystem=strict\n"
           "TemporaryFileSystem=/run:ro\n"
           "ProtectKernelTunables=yes\n"
           "ReadWritePaths=/sys/devices\n"
           "ProtectHome=" + home + "\n"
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
           "SystemCallErrorNumber=EPERM\n"
           "\n"
           "[Install]\n"
           "WantedBy=multi-user.target\n";
}

// A file of root's as packages install theirs (0644), whatever the umask: the install takes a unit
// that others may change for someone else's.
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

// A root with etc/systemd/system and a program folder whose name has spaces, each 0755
// whatever the umask, so that a login user can reach them. The fake systemctl and
// systemd-analyze there append their name and arguments to calls.log, and fail with code 4 and
// a complaint (what the file holds, else one of their own) when a file fail-<subcommand> exists
// in the root. systemctl show prints the file state of the root, as systemd prints a unit's
// properties (where the unit file is not there and the root has a file state-without-unit, that
// one: what systemd loads without it), and UnitFileState= where it does not say it: enabled
// where the unit has its link in multi-user.target.wants, as systemctl enable makes it and
// disable takes it away, disabled otherwise; FragmentPath= too, where it does not say it: the
// unit file where it is there, as systemd names the file it loaded the unit from, else none.
// As systemd does, systemctl disable removes a unit that is a link (as
// systemctl link makes them) but not one to /dev/null (a mask), and then fails with code 5 when
// it was asked to stop it too (--now) and it does not run, since systemd no longer has it
// loaded, as it fails for a unit that systemd could not load. systemd-analyze --version prints
// the file analyzer-version of the root (systemd 252 unless a test says otherwise), unrecorded;
// one older than 250 refuses --recursive-errors=, as systemd's own did.
class SystemdInstall : public ::testing::Test {
protected:
    void SetUp() override {
        unit_dir_ = root_.fs_path() / "etc/systemd/system";
        bin_ = root_.fs_path() / "dossier avec espaces";
        for (const fs::path& folder : {root_.fs_path(), root_.fs_path() / "etc", root_.fs_path() / "etc/systemd", unit_dir_, bin_}) {
            fs::create_directories(folder);
            ASSERT_EQ(::chmod(folder.c_str(), 0755), 0) << folder;
        }
        const std::string root = root_.path();
        const std::string recorder = "printf '%s\\n' \"${0##*/} $*\" >> '" + root + "/calls.log'\n"
                                     "failure='" + root + "/fail-'\"$1\"\n"
                                     "if [ -s \"$failure\" ]; then cat \"$failure\" >&2; exit 4; fi\n"
                                     "if [ -e \"$failure\" ]; then echo \"Failed to $1 unit: Access denied\" >&2; exit 4; fi\n";
        write_text(bin_ / "systemctl",
                   "#!/bin/sh\n" + recorder +
                   "for name; do :; done\n"
                   "wants='" + unit_dir_.string() + "/multi-user.target.wants'\n"
                   "unit='" + unit_dir_.string() + "'/$name\n"
                   "case $1 in\n"
                   "show)\n"
                   "  state='" + root + "/state'\n"
                   "  if [ ! -e \"$unit\" ] && [ ! -L \"$unit\" ] && [ -e '" + root + "/state-without-unit' ]; then\n"
                   "    state='" + root + "/state-without-unit'\n"
                   "  fi\n"
                   "  cat \"$state\"\n"
                   "  if ! grep -q '^UnitFileState=' \"$state\"; then\n"
                   "    if [ -L \"$wants/$name\" ]; then echo UnitFileState=enabled; else echo UnitFileState=disabled; fi\n"
                   "  fi\n"
                   "  if ! grep -q '^FragmentPath=' \"$state\"; then\n"
                   "    if [ -e \"$unit\" ] || [ -L \"$unit\" ]; then echo \"FragmentPath=$unit\"; else echo FragmentPath=; fi\n"
                   "  fi ;;\n"
                   "enable) mkdir -p \"$wants\" && ln -sfn \"../$name\" \"$wants/$name\" ;;\n"
                   "disable)\n"
                   "  rm -f \"$wants/$name\"\n"
                   "  loaded=yes\n"
                   "  grep -qx LoadState=loaded '" + root + "/state' || loaded=no\n"
                   "  if [ -L \"$unit\" ] && [ \"$(readlink \"$unit\")\" != /dev/null ]; then rm \"$unit\"; loaded=no; fi\n"
                   "  if [ \"$2\" = --now ] && [ $loaded = no ] && grep -qx ActiveState=inactive '" + root + "/state'; then\n"
                   "    echo \"Failed to stop $3: Unit $3 not loaded.\" >&2; exit 5\n"
                   "  fi ;;\n"
                   "esac\n"
                   "exit 0\n");
        write_text(bin_ / "systemd-analyze",
                   "#!/bin/sh\n"
                   "if [ \"$1\" = --version ]; then cat '" + root + "/analyzer-version'; exit 0; fi\n" + recorder +
                   "release=$(sed -n '1s/^systemd \\([0-9]*\\).*/\\1/p' '" + root + "/analyzer-version')\n"
                   "case \" $* \" in *' --recursive-errors='*)\n"
                   "  if [ \"${release:-0}\" -lt 250 ]; then\n"
                   "    echo \"systemd-analyze: unrecognized option '--recursive-errors=no'\" >&2; exit 1\n"
                   "  fi ;;\n"
                   "esac\n");
        for (const char* fake : {"systemctl", "systemd-analyze"}) ASSERT_EQ(::chmod((bin_ / fake).c_str(), 0755), 0);
        set_state("LoadState=loaded\nActiveState=active\n");
        set_analyzer_version("systemd 252 (252.39-1~deb12u2)\n+PAM +AUDIT +SELINUX +APPARMOR +SECCOMP\n");
        setup_.unit_dir = unit_dir_.string();
        setup_.runtime_unit_dir = (root_.fs_path() / "run/systemd/system").string();
        setup_.program_folders = {bin_.string()};
        for (const auto& [folder, set_property] : {std::pair{"etc/systemd/system", false}, std::pair{"run/systemd/system", false},
                                                  std::pair{"etc/systemd/system.control", true},
                                                  std::pair{"run/systemd/system.control", true}}) {
            setup_.drop_in_folders.push_back({(root_.fs_path() / folder / (kUnitName + ".d")).string(), set_property});
        }
    }

    std::vector<std::string> manager_calls() const {
        std::vector<std::string> calls;
        std::ifstream in(root_.fs_path() / "calls.log");
        for (std::string line; std::getline(in, line);) calls.push_back(line);
        return calls;
    }
    void fail_on(const std::string& subcommand, const std::string& complaint = "") const {
        write_text(root_.fs_path() / ("fail-" + subcommand), complaint);
    }
    // What systemctl show tells of the unit.
    void set_state(const std::string& properties) const {
        write_text(root_.fs_path() / "state", properties);
        ASSERT_EQ(::chmod((root_.fs_path() / "state").c_str(), 0644), 0);
    }
    // What systemd-analyze --version prints.
    void set_analyzer_version(const std::string& said) const {
        write_text(root_.fs_path() / "analyzer-version", said);
        ASSERT_EQ(::chmod((root_.fs_path() / "analyzer-version").c_str(), 0644), 0);
    }
    fs::path unit_path() const { return unit_dir_ / kUnitName; }
    std::string verify_call() const { return "systemd-analyze verify --recursive-errors=no " + unit_path().string(); }
    static std::string loaded_call() {
        return "systemctl show --property=LoadState --property=FragmentPath --property=DropInPaths " + kUnitName;
    }
    // What uninstall asks once the unit is gone, or where it is not there.
    static std::string kept_unit_call() { return "systemctl show --property=LoadState --property=FragmentPath " + kUnitName; }
    // What an install over the unit it wrote asks, once systemd has read the folders again.
    static std::vector<std::string> own_unit_calls() {
        return {"systemctl daemon-reload", "systemctl show --property=LoadState --property=FragmentPath --property=UnitFileState "
                                           "--property=DropInPaths " + kUnitName};
    }

    // A copy of the real program in `folder`, 0755 whatever the umask, with the fakes beside it,
    // where an unprivileged run looks for them first.
    fs::path place_program(const fs::path& folder) const {
        for (const char* fake : {"systemctl", "systemd-analyze"}) {
            fs::copy_file(bin_ / fake, folder / fake);
            EXPECT_EQ(::chmod((folder / fake).c_str(), 0755), 0);
        }
        fs::copy_file(MIRABEX_PROGRAM, folder / "mirabex");
        EXPECT_EQ(::chmod((folder / "mirabex").c_str(), 0755), 0);
        return folder / "mirabex";
    }
    // The unit folder and the calls' log are the login user 1000's, who may then install.
    void hand_over_to_login_user() const {
        write_text(root_.fs_path() / "calls.log", "");
        for (const fs::path& mine : {unit_dir_, root_.fs_path() / "calls.log"}) ASSERT_EQ(::chown(mine.c_str(), 1000, 1000), 0);
    }

    // A privileged run takes the root only when it is root's alone: nothing in it that others
    // may write, whatever the umask made of it.
    void close_root_to_others() const {
        for (const auto& entry : fs::recursive_directory_iterator(root_.fs_path())) {
            if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
        }
    }

    LineWriter recorder() {
        return [this](std::string_view line) { out_ += line; };
    }

    testing::TempDir root_;
    fs::path unit_dir_, bin_;
    SystemdSetup setup_;
    std::string out_;
};

// The unit is checked before systemd loads it, and is the system's to read (0644) whatever the
// umask of whoever installed it, as a package's units are.
TEST_F(SystemdInstall, InstallTwiceThenUninstallTwice) {
    {
        const testing::ScopedUmask closed(077);
        ASSERT_TRUE(install_systemd_unit(setup_, "/opt/mirabex/mirabex", recorder()));
    }
    EXPECT_EQ(out_, "service MirabexHal installé et démarré au prochain reboot\n"
                    "démarrez-le avec : systemctl start MirabexHal\n");
    EXPECT_EQ(read_whole_file(unit_path()), unit_for("\"/opt/mirabex/mirabex\""));
    EXPECT_EQ(fs::status(unit_path()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    std::vector<std::string> installed = {verify_call(), "systemctl daemon-reload", loaded_call(), "systemctl enable " + kUnitName};
    EXPECT_EQ(manager_calls(), installed);

    // The unit is there as this program writes it, and enabled: systemd is only asked what it
    // makes of it.
    out_.clear();
    ASSERT_TRUE(install_systemd_unit(setup_, "/opt/mirabex/mirabex", recorder()));
    EXPECT_EQ(out_, "le service MirabexHal est déjà installé\n");
    EXPECT_EQ(read_whole_file(unit_path()), unit_for("\"/opt/mirabex/mirabex\"")) << "left as it was";
    for (const std::string& call : own_unit_calls()) installed.push_back(call);
    EXPECT_EQ(manager_calls(), installed);

    out_.clear();
    ASSERT_TRUE(uninstall_systemd_unit(setup_, recorder()));
    EXPECT_EQ(out_, "service MirabexHal désinstallé\n");
    EXPECT_FALSE(fs::exists(unit_path()));
    std::vector<std::string> uninstalled = installed;
    for (const std::string& call : {"show --property=LoadState --property=ActiveState " + kUnitName,
                                   "disable --now " + kUnitName, std::string("daemon-reload")}) {
        uninstalled.push_back("systemctl " + call);
    }
    uninstalled.push_back(kept_unit_call());
    EXPECT_EQ(manager_calls(), uninstalled);

    // Nothing to remove: systemd is only asked what it loads in the unit's place.
    out_.clear();
    ASSERT_TRUE(uninstall_systemd_unit(setup_, recorder()));
    EXPECT_EQ(out_, "le service MirabexHal n'est pas installé\n");
    uninstalled.push_back(kept_unit_call());
    EXPECT_EQ(manager_calls(), uninstalled);
}

TEST_F(SystemdInstall, FailuresCarryTheirCause) {
    // Install: the unit is taken back, so that the next attempt does not claim it is installed.
    // One the analyzer refuses never reaches systemd.
    struct Case {
        std::string program, subcommand;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"systemd-analyze", "verify", {verify_call()}},
        {"systemctl", "daemon-reload", {verify_call(), "systemctl daemon-reload"}},
        {"systemctl", "show", {verify_call(), "systemctl daemon-reload", loaded_call()}},
        {"systemctl", "enable", {verify_call(), "systemctl daemon-reload", loaded_call(), "systemctl enable " + kUnitName}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subcommand);
        fs::remove(root_.fs_path() / "calls.log");
        fail_on(c.subcommand);
        auto installed = install_systemd_unit(setup_, "/opt/mirabex/mirabex", recorder());
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error(), "création du service refusée (" + c.program + " " + c.subcommand +
                                         " : code de sortie 4 : Failed to " + c.subcommand + " unit: Access denied)");
        EXPECT_FALSE(fs::exists(unit_path()));
        EXPECT_EQ(manager_calls(), c.calls);
        fs::remove(root_.fs_path() / ("fail-" + c.subcommand));
    }
    EXPECT_EQ(out_, "");

    // The manager's complaint may quote what it found: its first line is said, control bytes escaped.
    fail_on("enable", "Failed to enable unit: \x1b]0;titre\x07 refus\xe9\rsuite\nautre ligne\n");
    auto quoted = install_systemd_unit(setup_, "/opt/mirabex/mirabex", recorder());
    ASSERT_FALSE(quoted);
    EXPECT_EQ(quoted.error(), R"(création du service refusée (systemctl enable : code de sortie 4 : Failed to enable unit: \x1b]0;titre\x07 refus\xe9))");
    fs::remove(root_.fs_path() / "fail-enable");

    // Uninstall: a unit that systemd could not disable stays.
    ASSERT_TRUE(install_systemd_unit(setup_, "/opt/mirabex/mirabex", recorder()));
    fail_on("disable");
    auto removed = uninstall_systemd_unit(setup_, recorder());
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error(), "suppression du service refusée (systemctl disable : code de sortie 4 : Failed to disable unit: Access denied)");
    EXPECT_TRUE(fs::exists(unit_path()));

    // No systemctl in the searched folders, nor systemd-analyze, which is then not asked.
    fs::remove(unit_path());
    setup_.program_folders = {root_.path() + "/nowhere"};
    auto missing = install_systemd_unit(setup_, "/opt/mirabex/mirabex", recorder());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().rfind("création du service refusée (systemctl daemon-reload : ", 0), 0u) << missing.error();
    EXPECT_FALSE(fs::exists(unit_path()));

    // No unit folder: systemd is not there to manage anything.
    setup_.unit_dir = root_.path() + "/no/such/folder";
    auto unreachable = install_systemd_unit(setup_, "/opt/mirabex/mirabex", recorder());
    ASSERT_FALSE(unreachable);
    EXPECT_EQ(unreachable.error(), "gestionnaire de services inaccessible (" + hal::os_error_text(ENOENT) +
                                       ") : invite administrateur requise");
}

// An analyzer older than systemd 250 refuses --recursive-errors=, and with it every unit: it is
// not asked, as where there is none, and the manager alone reads the unit. One that cannot tell
// its version is not asked either.
TEST_F(SystemdInstall, AnAnalyzerOlderThanItsOptionIsNotAsked) {
    const std::pair<std::string, bool> analyzers[] = {
        {"systemd 247 (247.3-7+deb11u4)\n+PAM +AUDIT\n", false},
        {"systemd 249 (249.11-0ubuntu3.12)\n+PAM +AUDIT\n", false},
        {"systemd 250 (250.3-2)\n+PAM +AUDIT\n", true},
        {"systemd 256~rc3 (256~rc3-1)\n+PAM +AUDIT\n", true},
        {"", false},
    };
    for (const auto& [said, asked] : analyzers) {
        SCOPED_TRACE(said);
        set_analyzer_version(said);
        fs::remove(root_.fs_path() / "calls.log");
        fs::remove(unit_path());
        out_.clear();
        auto installed = install_systemd_unit(setup_, "/opt/mirabex/mirabex", recorder());
        ASSERT_TRUE(installed) << installed.error();
        EXPECT_EQ(out_, "service MirabexHal installé et démarré au prochain reboot\n"
                        "démarrez-le avec : systemctl start MirabexHal\n");
        EXPECT_TRUE(fs::exists(unit_path()));
        std::vector<std::string> calls = {"systemctl daemon-reload", loaded_call(), "systemctl enable " + kUnitName};
        if (asked) calls.insert(calls.begin(), verify_call());
        EXPECT_EQ(manager_calls(), calls);
    }
}

// A unit that systemd refuses to load, or loaded and then could not read again, is removed
// all the same: disabled, stopped only where systemd will stop it (loaded, or running from
// before its file went bad), its file removed and systemd reloaded, and what was done is said.
// The unit file names a program whose path holds a quote: one that systemd refuses to load
// (bad-setting) and enables all the same.
TEST_F(SystemdInstall, UninstallRemovesTheUnitWhateverSystemdMadeOfIt) {
    const std::string show = "systemctl show --property=LoadState --property=ActiveState " + kUnitName;
    struct Case {
        std::string state;  // what systemctl show prints
        bool show_fails;
        std::string disable, said;
    };
    const std::string not_loaded = "le service MirabexHal n'est pas chargé par systemd ";
    const Case cases[] = {
        {"LoadState=loaded\nActiveState=active\n", false, "disable --now", ""},
        {"LoadState=loaded\nActiveState=inactive\n", false, "disable --now", ""},
        {"LoadState=bad-setting\nActiveState=inactive\n", false, "disable", not_loaded + "(bad-setting) : désactivé et supprimé sans arrêt\n"},
        {"ActiveState=inactive\nLoadState=error\n", false, "disable", not_loaded + "(error) : désactivé et supprimé sans arrêt\n"},
        {"LoadState=not-found\nActiveState=inactive\n", false, "disable", not_loaded + "(not-found) : désactivé et supprimé sans arrêt\n"},
        {"LoadState=bad-setting\nActiveState=active\n", false, "disable --now", not_loaded + "(bad-setting) : arrêté, désactivé et supprimé\n"},
        // Where systemd cannot say, the stop is asked, as it always was.
        {"", false, "disable --now", ""},
        {"LoadState=loaded\nActiveState=active\n", true, "disable --now", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state + (c.show_fails ? "(show fails)" : ""));
        write_text(unit_path(), unit_for("\"/opt/l'outil/mirabex\""));
        fs::remove(root_.fs_path() / "calls.log");
        fs::remove(root_.fs_path() / "fail-show");
        if (c.show_fails) fail_on("show");
        set_state(c.state);
        out_.clear();
        auto removed = uninstall_systemd_unit(setup_, recorder());
        ASSERT_TRUE(removed) << removed.error();
        EXPECT_EQ(out_, c.said + "service MirabexHal désinstallé\n");
        EXPECT_FALSE(fs::exists(unit_path()));
        EXPECT_EQ(manager_calls(), (std::vector<std::string>{show, "systemctl " + c.disable + " " + kUnitName,
                                                             "systemctl daemon-reload", kept_unit_call()}));
    }
}

// What holds the unit's name: the link it is or the file's text.
std::string what_is_at(const fs::path& path) {
    const fs::file_status status = fs::symlink_status(path);
    if (fs::is_symlink(status)) return "link to " + fs::read_symlink(path).string();
    if (fs::is_directory(status)) return "folder";
    if (fs::is_regular_file(status)) return "file: " + read_whole_file(path);
    return "nothing";
}

// Over a unit already there, only the very unit this program writes for its path counts as
// installed; anything else is refused, says what is there, and is left as it is. A mask or
// another unit is told from the file itself, a link's target read only as far as the safe walk
// goes; systemd is asked only of the unit this program writes, which can be masked where systemd
// finds the name elsewhere first.
TEST_F(SystemdInstall, InstallOverAUnitSaysWhatIsThere) {
    const std::string program = "/opt/mirabex/mirabex";
    const std::string ours = unit_for("\"" + program + "\"");
    const std::string path = unit_path().string();
    const fs::path elsewhere = root_.fs_path() / "ailleurs", theirs = root_.fs_path() / "à eux";
    for (const fs::path& folder : {elsewhere, theirs}) {
        fs::create_directory(folder);
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    }
    write_text(elsewhere / kUnitName, ours);
    std::string without_network = ours;
    without_network.erase(without_network.find("PrivateNetwork=yes\n"), std::string("PrivateNetwork=yes\n").size());

    const std::string refused = "création du service refusée (";
    const std::string masked = refused + "service MirabexHal masqué (", unmask = ") : systemctl unmask MirabexHal le démasque)";
    const std::string other = refused + "un autre service MirabexHal est installé : " + path;
    struct Case {
        std::string name;
        std::function<void()> lay;
        std::string load, refusal;  // LoadState= systemctl show prints; no refusal: already installed
        std::vector<std::string> calls;
        bool needs_root = false;
    };
    const Case cases[] = {
        {"the unit this program writes", [&] { write_text(unit_path(), ours); }, "loaded", "", own_unit_calls()},
        {"the same, masked where systemd looks first", [&] { write_text(unit_path(), ours); }, "masked",
         masked + "LoadState=masked" + unmask, own_unit_calls()},
        {"masked", [&] { fs::create_symlink("/dev/null", unit_path()); }, "masked", masked + path + " mène à /dev/null" + unmask, {}},
        {"empty", [&] { write_text(unit_path(), ""); }, "masked", masked + path + " est vide" + unmask, {}},
        {"another program's", [&] { write_text(unit_path(), unit_for("\"/usr/bin/autre\"")); }, "loaded",
         other + " démarre /usr/bin/autre)", {}},
        {"another program's, unquoted and with a prefix",
         [&] { write_text(unit_path(), "[Service]\nExecStart=-/usr/bin/sleep infinity\n"); }, "loaded",
         other + " démarre /usr/bin/sleep)", {}},
        {"another program's, its list reset",
         [&] {
             write_text(unit_path(), "[Unit]\nExecStart=/usr/bin/a\n[Service]\nExecStart=" + program +
                                         " --service\nExecStart=\n  ExecStart = @\"/usr/bin/c d\" c\n");
         },
         "loaded", other + " démarre /usr/bin/c d)", {}},
        {"no program's", [&] { write_text(unit_path(), "[Unit]\nDescription=" + program + "\n"); }, "loaded",
         other + " ne démarre aucun programme)", {}},
        // What the unit holds is anyone's who once had root: shown on one line, escaped, as
        // systemd would read it (its C-style escapes undone), bytes that are not UTF-8 included.
        {"another program's, its name with control bytes",
         [&] { write_text(unit_path(), "[Service]\nExecStart=/usr/bin/a\x1b]0;titre\x07\xff\nb --service\n"); }, "loaded",
         other + R"( démarre /usr/bin/a\x1b]0;titre\x07\xff))", {}},
        {"another program's, its name escaped",
         [&] { write_text(unit_path(), R"([Service]
ExecStart="/usr/bin/a\tb\033[2J\x41\\" c
)"); }, "loaded",
         other + R"( démarre /usr/bin/a\tb\x1b[2JA\\))", {}},
        {"a link to nothing, its target with control bytes",
         [&] { fs::create_symlink(elsewhere / "ab\nsent\x1b[0m", unit_path()); }, "not-found",
         other + " est un lien vers " + elsewhere.string() + R"(/ab\nsent\x1b[0m : )" + hal::os_error_text(ENOENT) + ")", {}},
        {"this program's, with another text", [&] { write_text(unit_path(), without_network); }, "loaded",
         refused + "service MirabexHal déjà installé pour ce programme avec un autre texte : " + path +
             " ; désinstallez-le puis installez-le de nouveau)",
         {}},
        {"a link to the unit this program writes", [&] { fs::create_symlink(elsewhere / kUnitName, unit_path()); }, "loaded",
         other + " est un lien vers " + (elsewhere / kUnitName).string() + ", qui démarre " + program + ")", {}},
        {"a link to nothing", [&] { fs::create_symlink(elsewhere / "absent", unit_path()); }, "not-found",
         other + " est un lien vers " + (elsewhere / "absent").string() + " : " + hal::os_error_text(ENOENT) + ")", {}},
        {"a folder",
         [&] {
             fs::create_directory(unit_path());
             ASSERT_EQ(::chmod(unit_path().c_str(), 0755), 0);
         },
         "loaded", other + " n'est pas un fichier ordinaire)", {}},
        {"larger than any unit", [&] { write_text(unit_path(), ours + std::string(64 * 1024, '#')); }, "loaded",
         other + " dépasse la taille d'une unité)", {}},
        {"the unit this program writes, writable by all",
         [&] {
             write_text(unit_path(), ours);
             ASSERT_EQ(::chmod(unit_path().c_str(), 0666), 0);
         },
         "loaded", other + " est modifiable par tous)", {}},
        {"the unit this program writes, another user's",
         [&] {
             write_text(unit_path(), ours);
             ASSERT_EQ(::chown(unit_path().c_str(), 1000, 1000), 0);
         },
         "loaded", other + " appartient à l'utilisateur 1000)", {}, true},
        // Through a folder of user 1000's to a file of root's they may not read: never read.
        {"a link through another user's folder",
         [&] {
             write_text(theirs / kUnitName, ours);
             ASSERT_EQ(::chmod((theirs / kUnitName).c_str(), 0600), 0);
             ASSERT_EQ(::chown(theirs.c_str(), 1000, 1000), 0);
             fs::create_symlink(theirs / kUnitName, unit_path());
         },
         "loaded",
         other + " est un lien vers " + (theirs / kUnitName).string() + " (" + (theirs / kUnitName).string() +
             " mène où l'utilisateur 1000 ne peut lire : non suivi))",
         {}, true},
    };
    for (const Case& c : cases) {
        if (c.needs_root && ::geteuid() != 0) continue;
        SCOPED_TRACE(c.name);
        fs::remove_all(unit_path());
        fs::remove(root_.fs_path() / "calls.log");
        set_state("LoadState=" + c.load + "\nActiveState=inactive\nUnitFileState=enabled\n");
        c.lay();
        const std::string before = what_is_at(unit_path());
        out_.clear();
        auto installed = install_systemd_unit(setup_, program, recorder());
        if (c.refusal.empty()) {
            ASSERT_TRUE(installed) << installed.error();
            EXPECT_EQ(out_, "le service MirabexHal est déjà installé\n");
        } else {
            ASSERT_FALSE(installed);
            EXPECT_EQ(installed.error(), c.refusal);
            EXPECT_EQ(out_, "");
        }
        EXPECT_EQ(what_is_at(unit_path()), before);
        EXPECT_EQ(manager_calls(), c.calls);
    }
}

// Over the unit it wrote, an install is done only as systemd makes that unit now, asked once it
// has read its folders again: a drop-in put there since is named, as at the first install; a
// unit disabled by hand, or enabled until the next boot only, is enabled again and the install
// says so, since whoever runs it wants the service at boot. A mask in /run (systemctl mask
// --runtime), which systemd lets the unit in /etc override without a word, is refused before
// systemd is asked anything, at a first install too: an administrator said the service is not to
// run until the next boot. Another file for the unit that systemd loads in its place, from a
// folder it reads first such as /etc/systemd/system.control, or none, is refused too, naming the
// file, first install or not, and a unit just written is taken back. What cannot be asked leaves
// the unit as it was and says why.
TEST_F(SystemdInstall, InstallOverItsOwnUnitAsSystemdMakesIt) {
    const std::string program = "/opt/mirabex/mirabex";
    const std::string ours = unit_for("\"" + program + "\"");
    const fs::path runtime = root_.fs_path() / "run/systemd/system";
    const fs::path wants = unit_dir_ / "multi-user.target.wants" / kUnitName;
    const std::string own = setup_.drop_in_folders[0].path + "/";
    const std::string already = "le service MirabexHal est déjà installé\n";
    const auto enabled_again = [](const std::string& state) {
        return "le service MirabexHal n'était plus activé au démarrage (UnitFileState=" + state +
               ") : activé de nouveau, démarré au prochain reboot\n";
    };
    const std::string refused = "création du service refusée (";
    const std::string runtime_masked = refused + "service MirabexHal masqué (" + (runtime / kUnitName).string() +
                                       " mène à /dev/null) : systemctl unmask --runtime MirabexHal le démasque)";
    const fs::path control = root_.fs_path() / "etc/systemd/system.control" / kUnitName;
    const fs::path run_control = root_.fs_path() / "run/systemd/system.control" / kUnitName;
    const std::string loaded_instead = " : supprimez-le puis lancez systemctl daemon-reload)";
    const auto loaded_from = [&](const std::string& file) {
        return refused + "systemd charge le service MirabexHal depuis " + file + ", et non depuis " + unit_path().string() +
               loaded_instead;
    };
    const std::vector<std::string> asked = own_unit_calls();
    std::vector<std::string> asked_and_enabled = asked;
    asked_and_enabled.push_back("systemctl enable " + kUnitName);
    const std::vector<std::string> first_asked = {verify_call(), "systemctl daemon-reload", loaded_call()};
    // /run/systemd/system as systemd makes it, root's and 0755 whatever the umask.
    const auto make_runtime = [&] {
        for (const fs::path& folder : {runtime.parent_path().parent_path(), runtime.parent_path(), runtime}) {
            fs::create_directory(folder);
            ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        }
    };
    const auto mask_at_runtime = [&] {
        make_runtime();
        fs::create_symlink("/dev/null", runtime / kUnitName);
    };
    struct Case {
        std::string name;
        bool there, enabled;  // the unit this program writes, and its link in multi-user.target.wants
        std::string state;    // what systemctl show prints besides
        std::function<void()> lay;
        std::string said, refusal;
        std::vector<std::string> calls;
        bool enabled_after;
        std::string load = "loaded";  // LoadState=
    };
    const Case cases[] = {
        {"enabled, nothing since", true, true, "", [] {}, already, "", asked, true},
        {"disabled by hand", true, false, "", [] {}, already + enabled_again("disabled"), "", asked_and_enabled, true},
        {"enabled until the next boot only", true, false, "UnitFileState=enabled-runtime\n", [] {},
         already + enabled_again("enabled-runtime"), "", asked_and_enabled, true},
        {"drop-ins since, one named with a line break", true, true,
         "DropInPaths=\"" + own + "new\\nline.conf\" " + own + "plus-tard.conf\n", [] {},
         "fichier complémentaire appliqué au service : " + own + "new\\nline.conf\n"
         "fichier complémentaire appliqué au service : " + own + "plus-tard.conf\n" + already,
         "", asked, true},
        {"masked at runtime", true, true, "", mask_at_runtime, "", runtime_masked, {}, true},
        {"masked at runtime, at a first install", false, false, "", mask_at_runtime, "", runtime_masked, {}, false},
        {"a unit at runtime that masks nothing", true, true, "",
         [&] {
             make_runtime();
             write_text(runtime / kUnitName, ours);
         },
         already, "", asked, true},
        {"systemd not reloaded", true, true, "", [&] { fail_on("daemon-reload"); }, "",
         refused + "systemctl daemon-reload : code de sortie 4 : Failed to daemon-reload unit: Access denied)",
         {"systemctl daemon-reload"}, true},
        {"disabled, and the enable refused", true, false, "", [&] { fail_on("enable"); }, "",
         refused + "systemctl enable : code de sortie 4 : Failed to enable unit: Access denied)", asked_and_enabled, false},
        {"another file loaded in its place, from a folder systemd reads first", true, true, "FragmentPath=" + control.string() + "\n",
         [] {}, "", loaded_from(control.string()), asked, true},
        {"another file loaded in its place, at a first install", false, false, "FragmentPath=" + control.string() + "\n", [] {}, "",
         loaded_from(control.string()), first_asked, false},
        {"another file loaded in its place, from /run, at a first install", false, false,
         "FragmentPath=" + run_control.string() + "\n", [] {}, "", loaded_from(run_control.string()), first_asked, false},
        {"another file loaded in its place, named with control bytes", true, true,
         "FragmentPath=" + run_control.string() + "\x1b]0;titre\x07\n", [] {}, "",
         loaded_from(run_control.string() + R"(\x1b]0;titre\x07)"), asked, true},
        {"masked by a file in a folder systemd reads first", true, true, "FragmentPath=" + control.string() + "\n", [] {}, "",
         refused + "service MirabexHal masqué par " + control.string() + ", que systemd lit à la place de " +
             unit_path().string() + loaded_instead,
         asked, true, "masked"},
        {"loaded from no file at all, at a first install", false, false, "FragmentPath=\n", [] {}, "",
         refused + "systemd ne charge pas le service MirabexHal depuis " + unit_path().string() + " (LoadState=not-found))",
         first_asked, false, "not-found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::path& left : {unit_path(), wants, root_.fs_path() / "calls.log", root_.fs_path() / "fail-daemon-reload",
                                     root_.fs_path() / "fail-enable"}) {
            fs::remove(left);
        }
        fs::remove_all(root_.fs_path() / "run");
        if (c.there) write_text(unit_path(), ours);
        if (c.enabled) {
            fs::create_directories(wants.parent_path());
            fs::create_symlink("../" + kUnitName, wants);
        }
        set_state("LoadState=" + c.load + "\nActiveState=inactive\n" + c.state);
        c.lay();
        out_.clear();
        auto installed = install_systemd_unit(setup_, program, recorder());
        if (c.refusal.empty()) {
            ASSERT_TRUE(installed) << installed.error();
        } else {
            ASSERT_FALSE(installed);
            EXPECT_EQ(installed.error(), c.refusal);
        }
        EXPECT_EQ(out_, c.said);
        EXPECT_EQ(what_is_at(unit_path()), c.there ? "file: " + ours : "nothing") << "left as it was";
        EXPECT_EQ(fs::is_symlink(wants), c.enabled_after);
        EXPECT_EQ(manager_calls(), c.calls);
    }
}

// Each drop-in systemd applies once it has loaded the unit, and before it is enabled, is named,
// as systemctl show lists them: apart by spaces, a name with a space, a control character or a
// shell character quoted, with C-style escapes. Each is named on a line of its own, its control
// bytes shown escaped: a name is anyone's who once had root, and root's terminal would take a
// line break or an escape sequence in it for its own.
TEST_F(SystemdInstall, InstallNamesTheDropInsSystemdApplies) {
    const std::string own = "/etc/systemd/system/MirabexHal.service.d/";
    const std::string control = "/etc/systemd/system.control/MirabexHal.service.d/50-CPUWeight.conf";
    // What systemctl show of systemd 252 printed for drop-ins with these names, control bytes and
    // all (\t, \n, ESC, BEL, CR, DEL, and U+009B, which it leaves as it is).
    const std::string systemd_252 =
        R"("/etc/systemd/system/MirabexHal.service.d/back\\slash.conf" "/etc/systemd/system/MirabexHal.service.d/bel\a.conf" )"
        "/etc/systemd/system/MirabexHal.service.d/c1\xc2\x9bx.conf "
        R"("/etc/systemd/system/MirabexHal.service.d/cr\r.conf" "/etc/systemd/system/MirabexHal.service.d/del\177.conf" )"
        R"("/etc/systemd/system/MirabexHal.service.d/dol\$lar.conf" "/etc/systemd/system/MirabexHal.service.d/esc\033[31mred.conf" )"
        R"("/etc/systemd/system/MirabexHal.service.d/new\nline.conf" /etc/systemd/system/MirabexHal.service.d/plain.conf )"
        R"("/etc/systemd/system/MirabexHal.service.d/q\"uote.conf" "/etc/systemd/system/MirabexHal.service.d/s'ingle.conf" )"
        R"("/etc/systemd/system/MirabexHal.service.d/sp ace.conf" "/etc/systemd/system/MirabexHal.service.d/star*.conf" )"
        R"("/etc/systemd/system/MirabexHal.service.d/tab\tx.conf" /etc/systemd/system/MirabexHal.service.d/é.conf )"
        R"("/etc/systemd/system/MirabexHal.service.d/back\`tick.conf")";
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},
        {own + "by-hand.conf", {own + "by-hand.conf"}},
        {control + " \"" + own + "a b.conf\" " + own + "z.conf", {control, own + "a b.conf", own + "z.conf"}},
        {"\"" + own + "\\\"q\\\" \\$HOME \\\\.conf\"", {own + "\"q\" $HOME \\\\.conf"}},
        {systemd_252,
         {own + R"(back\\slash.conf)", own + R"(bel\x07.conf)", own + R"(c1\xc2\x9bx.conf)", own + R"(cr\r.conf)",
          own + R"(del\x7f.conf)", own + "dol$lar.conf", own + R"(esc\x1b[31mred.conf)", own + R"(new\nline.conf)",
          own + "plain.conf", own + "q\"uote.conf", own + "s'ingle.conf", own + "sp ace.conf", own + "star*.conf",
          own + R"(tab\tx.conf)", own + "é.conf", own + "back`tick.conf"}},
        // A line break and a backslash followed by "n": two names, told apart.
        {R"(")" + own + R"(new\nline.conf" ")" + own + R"(new\\nline.conf")",
         {own + R"(new\nline.conf)", own + R"(new\\nline.conf)"}},
        // The other escapes systemd reads, and a character it does not know as an escape.
        {R"(")" + own + R"(\x41\u00e9\U0001F600\101\q\s.conf")", {own + "Aé😀Aq .conf"}},
    };
    for (const auto& [shown, named] : cases) {
        SCOPED_TRACE(shown);
        fs::remove(unit_path());
        fs::remove(root_.fs_path() / "calls.log");
        set_state("LoadState=loaded\nActiveState=inactive\nDropInPaths=" + shown + "\n");
        out_.clear();
        auto installed = install_systemd_unit(setup_, "/opt/mirabex/mirabex", recorder());
        ASSERT_TRUE(installed) << installed.error();
        std::string said;
        for (const std::string& drop_in : named) said += "fichier complémentaire appliqué au service : " + drop_in + "\n";
        EXPECT_EQ(out_, said + "service MirabexHal installé et démarré au prochain reboot\n"
                               "démarrez-le avec : systemctl start MirabexHal\n");
        EXPECT_EQ(manager_calls(),
                  (std::vector<std::string>{verify_call(), "systemctl daemon-reload", loaded_call(), "systemctl enable " + kUnitName}));
    }
}

// A unit added with systemctl link is a link that disable itself takes away, after which systemd
// no longer has it loaded and refuses to stop it unless it runs: the stop is asked only of one
// that runs, and the uninstall ends there and says so. The file linked to stays. Its name is
// anyone's who once had root: its control bytes are shown escaped.
TEST_F(SystemdInstall, UninstallOfALinkedUnitEndsWithTheDisable) {
    struct Case {
        std::string folder, shown, active, disable;
    };
    const Case cases[] = {
        {"ailleurs", "ailleurs", "inactive", "disable"},
        {"ailleurs", "ailleurs", "active", "disable --now"},
        {"ail\nleurs\x1b[0m\xff", R"(ail\nleurs\x1b[0m\xff)", "inactive", "disable"},
    };
    for (const auto& [folder, shown, active, disable] : cases) {
        SCOPED_TRACE(shown + " " + active);
        const fs::path target = root_.fs_path() / folder / kUnitName;
        fs::create_directories(target.parent_path());
        write_text(target, unit_for("\"/opt/mirabex/mirabex\""));
        const std::string said = (root_.fs_path() / shown / kUnitName).string();
        fs::create_symlink(target, unit_path());
        fs::remove(root_.fs_path() / "calls.log");
        set_state("LoadState=loaded\nActiveState=" + active + "\n");
        out_.clear();
        auto removed = uninstall_systemd_unit(setup_, recorder());
        ASSERT_TRUE(removed) << removed.error();
        EXPECT_EQ(out_, "le service MirabexHal était un lien vers " + said + " (systemctl link) : lien retiré par systemctl disable, " +
                            said + " conservé\n"
                            "service MirabexHal désinstallé\n");
        EXPECT_EQ(what_is_at(unit_path()), "nothing");
        EXPECT_EQ(read_whole_file(target), unit_for("\"/opt/mirabex/mirabex\""));
        EXPECT_EQ(manager_calls(), (std::vector<std::string>{"systemctl show --property=LoadState --property=ActiveState " + kUnitName,
                                                             "systemctl " + disable + " " + kUnitName, "systemctl daemon-reload",
                                                             kept_unit_call()}));
    }
}

// What uninstall did not make stays: the drop-ins of systemctl edit and set-property, in /etc
// and in /run, which would apply to the next install, are named, each folder's by name, and so
// they are when nothing is installed. Only what systemd applies counts (*.conf).
TEST_F(SystemdInstall, UninstallNamesTheDropInsItLeaves) {
    const std::vector<DropInFolder>& folders = setup_.drop_in_folders;
    const std::pair<std::size_t, std::string> files[] = {
        {0, "by-hand.conf"}, {0, "a.conf"}, {0, "notes.txt"}, {1, "runtime.conf"}, {2, "50-CPUWeight.conf"}, {3, "50-MemoryMax.conf"},
    };
    for (const auto& [folder, name] : files) {
        fs::create_directories(folders[folder].path);
        write_text(fs::path(folders[folder].path) / name, "[Service]\n");
    }
    const std::string kept = "fichier complémentaire conservé : " + folders[0].path + "/a.conf\n"
                             "fichier complémentaire conservé : " + folders[0].path + "/by-hand.conf\n"
                             "fichier complémentaire conservé : " + folders[1].path + "/runtime.conf\n"
                             "réglage de systemctl set-property conservé : " + folders[2].path + "/50-CPUWeight.conf\n"
                             "réglage de systemctl set-property conservé : " + folders[3].path + "/50-MemoryMax.conf\n"
                             "retirez-les avec : systemctl revert MirabexHal\n";
    ASSERT_TRUE(install_systemd_unit(setup_, "/opt/mirabex/mirabex", recorder()));
    out_.clear();
    ASSERT_TRUE(uninstall_systemd_unit(setup_, recorder()));
    EXPECT_EQ(out_, kept + "service MirabexHal désinstallé\n");
    EXPECT_FALSE(fs::exists(unit_path()));
    for (const auto& [folder, name] : files) EXPECT_TRUE(fs::exists(fs::path(folders[folder].path) / name)) << name;

    out_.clear();
    ASSERT_TRUE(uninstall_systemd_unit(setup_, recorder()));
    EXPECT_EQ(out_, kept + "le service MirabexHal n'est pas installé\n");
}

// What systemd loads for the unit once its file is gone stays too, and is named with what takes
// it away: a file for the unit in a folder systemd reads first, such as
// /etc/systemd/system.control, which it loaded instead all along, or one in /run that it comes
// to now; the mask of systemctl mask --runtime in /run, which it heeds only now, or a mask
// elsewhere. So it is where nothing is installed. systemd is asked once it has read its folders
// again; where it still names the file just removed, not reloaded, or cannot say, nothing is.
TEST_F(SystemdInstall, UninstallNamesWhatSystemdLoadsInItsPlace) {
    const std::string control = (root_.fs_path() / "etc/systemd/system.control" / kUnitName).string();
    const std::string runtime = (root_.fs_path() / "run/systemd/system" / kUnitName).string();
    const std::string kept_file = "fichier d'unité conservé, que systemd charge : ";
    const std::string reload = "supprimez-le puis lancez : systemctl daemon-reload\n";
    struct Case {
        std::string name, without;  // what systemctl show prints once the unit's file is gone
        std::string failing;        // the subcommand that fails, if any
        std::string said;
    };
    const Case cases[] = {
        {"a file in a folder systemd reads first", "LoadState=loaded\nFragmentPath=" + control + "\n", "",
         kept_file + control + "\n" + reload},
        {"a file in /run, which systemd reads after", "LoadState=loaded\nFragmentPath=" + runtime + "\n", "",
         kept_file + runtime + "\n" + reload},
        {"the mask of systemctl mask --runtime", "LoadState=masked\nFragmentPath=" + runtime + "\n", "",
         "masque de systemctl mask --runtime conservé : " + runtime + "\nretirez-le avec : systemctl unmask --runtime MirabexHal\n"},
        {"a mask in a folder systemd reads first", "LoadState=masked\nFragmentPath=" + control + "\n", "",
         "masque conservé : " + control + "\n" + reload},
        {"a file named with control bytes", "LoadState=loaded\nFragmentPath=" + control + "\x1b[2J\tx\n", "",
         kept_file + control + R"(\x1b[2J\tx)" "\n" + reload},
        {"nothing", "LoadState=not-found\nFragmentPath=\n", "", ""},
        {"systemd not reloaded, still naming the file removed", "LoadState=loaded\nFragmentPath=" + unit_path().string() + "\n",
         "daemon-reload", ""},
        {"systemd that cannot say", "LoadState=loaded\nFragmentPath=" + control + "\n", "show", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* left : {"calls.log", "fail-daemon-reload", "fail-show"}) fs::remove(root_.fs_path() / left);
        write_text(unit_path(), unit_for("\"/opt/mirabex/mirabex\""));
        set_state("LoadState=loaded\nActiveState=active\n");
        write_text(root_.fs_path() / "state-without-unit", c.without);
        if (!c.failing.empty()) fail_on(c.failing);
        out_.clear();
        auto removed = uninstall_systemd_unit(setup_, recorder());
        ASSERT_TRUE(removed) << removed.error();
        EXPECT_EQ(out_, c.said + "service MirabexHal désinstallé\n");
        EXPECT_FALSE(fs::exists(unit_path()));
        EXPECT_EQ(manager_calls(), (std::vector<std::string>{"systemctl show --property=LoadState --property=ActiveState " + kUnitName,
                                                             "systemctl disable --now " + kUnitName, "systemctl daemon-reload",
                                                             kept_unit_call()}));

        out_.clear();
        ASSERT_TRUE(uninstall_systemd_unit(setup_, recorder()));
        EXPECT_EQ(out_, c.said + "le service MirabexHal n'est pas installé\n");
    }
}

// Drop-in names are anyone's who once had root. One that is not UTF-8 applies, but systemd can
// then tell nothing of the unit, as D-Bus carries only UTF-8: systemctl show fails for the unit
// as a whole, and says nothing of why. The install, which would then name none of the drop-ins
// that apply, is refused and the unit taken back, with the cause and those of the unit's own
// folders whose names are not UTF-8, escaped; the uninstall names them among those it leaves,
// each on a line of its own, whatever control bytes it holds, and a name with a line break
// apart from the one with a backslash and "n" in its place.
TEST_F(SystemdInstall, DropInNamesNotUtf8OrWithControlsAreNamedEscaped) {
    const std::vector<DropInFolder>& folders = setup_.drop_in_folders;
    for (const std::size_t folder : {0, 2}) fs::create_directories(folders[folder].path);
    write_text(fs::path(folders[0].path) / "bad\xff.conf", "[Service]\n");
    write_text(fs::path(folders[0].path) / "new\nline\x1b[2J.conf", "[Service]\n");
    write_text(fs::path(folders[0].path) / "new\\nline\x1b[2J.conf", "[Service]\n");
    fail_on("show", "Failed to get properties: Invalid argument\n");
    const std::string cause = "création du service refusée (systemctl show : code de sortie 4 : Failed to get properties: Invalid argument ; ";
    const std::vector<std::string> calls = {verify_call(), "systemctl daemon-reload", loaded_call()};

    auto one = install_systemd_unit(setup_, "/opt/mirabex/mirabex", recorder());
    ASSERT_FALSE(one);
    EXPECT_EQ(one.error(), cause + "fichier complémentaire au nom non UTF-8, que systemd ne peut décrire : " + folders[0].path +
                               R"(/bad\xff.conf ; renommez-le))");
    EXPECT_FALSE(fs::exists(unit_path()));
    EXPECT_EQ(manager_calls(), calls);

    write_text(fs::path(folders[2].path) / "50-\xc3.conf", "[Service]\n");
    fs::remove(root_.fs_path() / "calls.log");
    auto two = install_systemd_unit(setup_, "/opt/mirabex/mirabex", recorder());
    ASSERT_FALSE(two);
    EXPECT_EQ(two.error(), cause + "fichiers complémentaires aux noms non UTF-8, que systemd ne peut décrire : " + folders[0].path +
                               R"(/bad\xff.conf, )" + folders[2].path + R"(/50-\xc3.conf ; renommez-les))");
    EXPECT_FALSE(fs::exists(unit_path()));
    EXPECT_EQ(manager_calls(), calls);
    EXPECT_EQ(out_, "");

    // Uninstall, with the same show failing: the stop is asked, as where systemd cannot say.
    write_text(unit_path(), unit_for("\"/opt/mirabex/mirabex\""));
    ASSERT_TRUE(uninstall_systemd_unit(setup_, recorder()));
    EXPECT_EQ(out_, "fichier complémentaire conservé : " + folders[0].path + R"(/bad\xff.conf)" "\n"
                    "fichier complémentaire conservé : " + folders[0].path + R"(/new\nline\x1b[2J.conf)" "\n"
                    "fichier complémentaire conservé : " + folders[0].path + R"(/new\\nline\x1b[2J.conf)" "\n"
                    "réglage de systemctl set-property conservé : " + folders[2].path + R"(/50-\xc3.conf)" "\n"
                    "retirez-les avec : systemctl revert MirabexHal\n"
                    "service MirabexHal désinstallé\n");
    EXPECT_FALSE(fs::exists(unit_path()));
}

// The real analyzer, with the fake systemctl: the unit of a program that is not there is one
// systemd would never start; the unit of one that is loads without a word.
TEST_F(SystemdInstall, AnalyzerReadsTheUnitAsSystemdWould) {
    fs::remove(bin_ / "systemd-analyze");
    setup_.program_folders = {bin_.string(), "/usr/bin", "/bin"};
    ASSERT_TRUE(hal::find_program("systemd-analyze", setup_.program_folders)) << "systemd-analyze (package systemd)";

    auto missing = install_systemd_unit(setup_, "/opt/absent/mirabex", recorder());
    ASSERT_FALSE(missing);
    const std::string cause = "création du service refusée (systemd-analyze verify : code de sortie 1 : " + kUnitName +
                              ": Command /opt/absent/mirabex is not executable: ";
    EXPECT_EQ(missing.error().substr(0, cause.size()), cause) << missing.error();
    EXPECT_FALSE(fs::exists(unit_path()));
    EXPECT_EQ(manager_calls(), std::vector<std::string>{});

    ASSERT_TRUE(install_systemd_unit(setup_, "/bin/sh", recorder()));
    EXPECT_EQ(read_whole_file(unit_path()), unit_for("\"/bin/sh\""));
    EXPECT_EQ(manager_calls(), (std::vector<std::string>{"systemctl daemon-reload", loaded_call(), "systemctl enable " + kUnitName}));
}

struct TakenPath {
    std::string path, exec_start, home = "yes";
};

// Paths the unit takes, with the ExecStart= it writes for each and what it does with home folders.
std::vector<TakenPath> taken_paths() {
    return {
        {"/usr/bin/mirabex", R"("/usr/bin/mirabex")"},
        {"/opt/Mes programmes/mirabex", R"("/opt/Mes programmes/mirabex")"},
        // systemd expands % specifiers in the program's path even inside quotes, but no $ variable.
        {"/opt/100%h/$HOME/${USER}/mirabex", R"("/opt/100%%h/$HOME/${USER}/mirabex")"},
        {"/opt/a;b~/mirabex", R"("/opt/a;b~/mirabex")"},
        // Text beyond ASCII, up to the last characters before and after the noncharacters, and a
        // control character of the C1 range, which systemd lets through.
        {"/opt/été/mirabex", R"("/opt/été/mirabex")"},
        {"/opt/\xef\xb7\x8f\xef\xb7\xb0\xef\xbf\xbd/mirabex", "\"/opt/\xef\xb7\x8f\xef\xb7\xb0\xef\xbf\xbd/mirabex\""},
        {"/opt/\xf0\x9f\x94\xa7\xf4\x8f\xbf\xbd/mirabex", "\"/opt/\xf0\x9f\x94\xa7\xf4\x8f\xbf\xbd/mirabex\""},
        {"/opt/a\xc2\x85/mirabex", "\"/opt/a\xc2\x85/mirabex\""},
        // A program in a home folder must stay visible to the service that runs it.
        {"/root/bin/mirabex", R"("/root/bin/mirabex")", "read-only"},
        {"/home/ana/bin/mirabex", R"("/home/ana/bin/mirabex")", "read-only"},
        {"/homes/mirabex", R"("/homes/mirabex")"},
        {"/rootfs/mirabex", R"("/rootfs/mirabex")"},
        // Names that only begin like the places the unit hides.
        {"/tmpfoo/mirabex", R"("/tmpfoo/mirabex")"},
        {"/var/tmpx/mirabex", R"("/var/tmpx/mirabex")"},
        {"/var/tmp.mirabex", R"("/var/tmp.mirabex")"},
        {"/runner/mirabex", R"("/runner/mirabex")"},
        {"/devel/mirabex", R"("/devel/mirabex")"},
        {"/opt/tmp/mirabex", R"("/opt/tmp/mirabex")"},
    };
}

TEST(SystemdUnitText, ExecStartKeepsThePathWhole) {
    for (const TakenPath& c : taken_paths()) {
        auto unit = systemd_unit_text(c.path);
        ASSERT_TRUE(unit) << c.path << ": " << unit.error();
        EXPECT_EQ(*unit, unit_for(c.exec_start, c.home)) << c.path;
    }
    // The unit gives the service places of its own there: the program would be missing.
    const std::pair<std::string, std::string> hidden[] = {
        {"/tmp/mirabex", "/tmp"},
        {"/tmp/outils/mirabex", "/tmp"},
        {"/var/tmp/outils/mirabex", "/var/tmp"},
        {"/run/user/0/mirabex", "/run"},
        {"/run/users/mirabex", "/run"},
        {"/run/mirabex/mirabex", "/run"},
        {"/dev/shm/outils/mirabex", "/dev"},
    };
    for (const auto& [path, place] : hidden) {
        auto unit = systemd_unit_text(path);
        ASSERT_FALSE(unit) << path;
        EXPECT_EQ(unit.error(), "exécutable sous " + place + ", caché au service par son unité : installez mirabex ailleurs")
            << path;
    }
}

// What systemd refuses in an executable's name, quoted or not, or drops the ExecStart= line for:
// such a unit would be enabled and never started. A line break would end the line besides.
TEST(SystemdUnitText, PathsSystemdRefusesAreRefusedWithTheReason) {
    const std::string control = "chemin de l'exécutable avec le caractère de contrôle ";
    const std::string character = "chemin de l'exécutable avec le caractère ";
    const std::string noncharacter = "chemin de l'exécutable avec le non-caractère ";
    const std::string not_utf8 = "chemin de l'exécutable non UTF-8";
    const std::pair<std::string, std::string> refused[] = {
        {"/opt/a\nExecStartPre=/bin/evil/mirabex", control + "0x0a"},
        {"/opt/a\r/mirabex", control + "0x0d"},
        {"/opt/\x01/mirabex", control + "0x01"},
        {"/opt/été\t/mirabex", control + "0x09"},
        {"/opt/a\x1f/mirabex", control + "0x1f"},
        {"/opt/a\x7f/mirabex", control + "0x7f"},
        {"/opt/l'outil/mirabex", character + "'"},
        {R"(/opt/a"b/mirabex)", character + "\""},
        {R"(/opt/a\b/mirabex)", character + "\\"},
        {"/opt/a\x80/mirabex", not_utf8},
        {"/opt/\xc3/mirabex", not_utf8},
        {"/opt/\xc0\xaf/mirabex", not_utf8},
        {"/opt/\xed\xa0\x80/mirabex", not_utf8},
        {"/opt/\xf4\x90\x80\x80/mirabex", not_utf8},
        {"/opt/\xff/mirabex", not_utf8},
        {"/opt/mirabex\xe2\x82", not_utf8},
        {"/opt/\xef\xb7\x90/mirabex", noncharacter + "U+FDD0"},
        {"/opt/\xef\xb7\xaf/mirabex", noncharacter + "U+FDEF"},
        {"/opt/\xef\xbf\xbe/mirabex", noncharacter + "U+FFFE"},
        {"/opt/\xef\xbf\xbf/mirabex", noncharacter + "U+FFFF"},
        {"/opt/\xf0\x9f\xbf\xbe/mirabex", noncharacter + "U+1FFFE"},
        {"/opt/\xf4\x8f\xbf\xbf/mirabex", noncharacter + "U+10FFFF"},
    };
    for (const auto& [path, reason] : refused) {
        auto unit = systemd_unit_text(path);
        ASSERT_FALSE(unit) << path;
        EXPECT_EQ(unit.error(), reason + ", refusé par systemd : installez mirabex ailleurs") << path;
    }
}

// Every path the unit takes, systemd loads as it was meant: its analyzer, reading the unit as
// the manager would, finds nothing to say but that the program is not there, which it names
// with its quoting and escapes undone, and with what the path gives whoever runs the test: a
// /root that a login user may not enter is refused to them, not missing.
TEST(SystemdUnitText, EveryPathTakenIsOneSystemdLoads) {
    hal::ProgramOptions options;
    options.folders = {"/usr/bin", "/bin"};
    options.environment = {{"LC_ALL", "C"}};
    for (const TakenPath& c : taken_paths()) {
        SCOPED_TRACE(c.path);
        testing::TempDir folder;
        const fs::path unit = folder.fs_path() / kUnitName;
        auto text = systemd_unit_text(c.path);
        ASSERT_TRUE(text);
        write_text(unit, *text);
        auto run = hal::run_program_captured("systemd-analyze", {"verify", "--recursive-errors=no", unit.string()}, options);
        ASSERT_TRUE(run) << "systemd-analyze (package systemd): " << run.error().text;
        // Where a program is there after all, there is nothing to say.
        const int reached = ::access(c.path.c_str(), X_OK) == 0 ? 0 : errno;
        EXPECT_EQ(run->standard_error,
                  reached == 0 ? "" : kUnitName + ": Command " + c.path + " is not executable: " + std::strerror(reached) + "\n");
    }
}

// systemd's own rating of the sandbox, from the unit file alone: no running systemd is needed.
// A key systemd does not know, or a value it refuses, is dropped with a warning when the unit is
// loaded, and the service would then run without it: the warnings count as failures too. Rated
// for a program in a system folder, and for one in a home folder, whose home the unit keeps in view.
TEST(SystemdUnitText, SandboxRatedByTheAnalyzer) {
    for (const std::string program : {"/usr/local/bin/mirabex", "/root/bin/mirabex"}) {
        SCOPED_TRACE(program);
        testing::TempDir folder;
        const fs::path unit = folder.fs_path() / kUnitName;
        auto text = systemd_unit_text(program);
        ASSERT_TRUE(text);
        write_text(unit, *text);

        hal::ProgramOptions options;
        options.folders = {"/usr/bin", "/bin"};
        auto run = hal::run_program_captured("systemd-analyze", {"security", "--offline=true", "--no-pager", unit.string()},
                                             options);
        ASSERT_TRUE(run) << "systemd-analyze (package systemd): " << run.error().text;
        EXPECT_EQ(run->exit_code, 0u) << run->standard_error;
        EXPECT_EQ(run->standard_error, "");

        const std::string label = "Overall exposure level for " + kUnitName + ": ";
        const auto at = run->standard_output.find(label);
        ASSERT_NE(at, std::string::npos) << run->standard_output;
        // "N.N", read in tenths.
        const std::string figure = run->standard_output.substr(at + label.size(), 4);
        ASSERT_TRUE(figure.size() == 3 || figure[3] == ' ') << figure;
        ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(figure[0])) && figure[1] == '.' &&
                    std::isdigit(static_cast<unsigned char>(figure[2])))
            << figure;
        const int tenths = (figure[0] - '0') * 10 + (figure[2] - '0');
        EXPECT_LE(tenths, 10) << run->standard_output;
    }
}

// Under /run, the places the unit leaves the service, read from its text as systemd lays out the
// service's mounts: the deepest directive that names a path or a folder above it decides. An
// empty folder (TemporaryFileSystem=) or an inaccessible one takes everything below away; a bind
// or the runtime folder, which systemd mounts back from outside, brings one folder back; a
// read-only remount (ReadOnlyPaths=, ProtectHome=read-only) keeps what it finds there, and a
// connect() through it still succeeds.
class ServiceView {
public:
    explicit ServiceView(const std::string& unit) {
        std::istringstream lines(unit);
        for (std::string line; std::getline(lines, line);) {
            const auto equals = line.find('=');
            if (equals == std::string::npos) continue;
            const std::string key = line.substr(0, equals);
            std::istringstream values(line.substr(equals + 1));
            for (std::string value; values >> value;) {
                if (value.front() == '-' || value.front() == '+') value.erase(0, 1);
                if (key == "TemporaryFileSystem" || key == "InaccessiblePaths") {
                    mounts_.push_back({value.substr(0, value.find(':')), false});
                } else if (key == "BindPaths" || key == "BindReadOnlyPaths") {
                    mounts_.push_back({value.substr(value.find(':') + 1), true});
                } else if (key == "RuntimeDirectory") {
                    mounts_.push_back({"/run/" + value, true});
                } else if (key == "ProtectHome" && (value == "yes" || value == "tmpfs")) {
                    for (const char* home : {"/home", "/root", "/run/user"}) mounts_.push_back({home, false});
                }
            }
        }
    }

    bool reaches(const std::string& path) const {
        const Mount* deepest = nullptr;
        for (const Mount& mount : mounts_) {
            const bool covers = path == mount.path || path.starts_with(mount.path + "/");
            if (covers && (!deepest || mount.path.size() > deepest->path.size())) deepest = &mount;
        }
        return !deepest || deepest->from_outside;
    }

private:
    struct Mount {
        std::string path;
        bool from_outside;
    };
    std::vector<Mount> mounts_;
};

// The system bus and systemd's sockets serve uid 0 whatever its capabilities: a service taken
// over could have them start a unit outside its sandbox. Its own socket must stay in reach.
TEST(SystemdUnitText, NoSocketUnderRunButItsOwn) {
    const std::string out_of_reach[] = {
        "/run/dbus/system_bus_socket", "/run/systemd/private", "/run/systemd/notify", "/run/systemd/journal/stdout",
        "/run/systemd/journal/socket", "/run/systemd/journal/dev-log", "/run/user/1000/bus",
        "/run/user/0/systemd/private", "/run/avahi-daemon/socket",
    };
    for (const std::string program : {"/usr/bin/mirabex", "/home/ana/bin/mirabex", "/root/bin/mirabex"}) {
        SCOPED_TRACE(program);
        auto unit = systemd_unit_text(program);
        ASSERT_TRUE(unit);
        const ServiceView view(*unit);
        for (const std::string& socket : out_of_reach) EXPECT_FALSE(view.reaches(socket)) << socket;
        EXPECT_TRUE(view.reaches("/run/mirabex/hal.sock"));
    }
}

// The file system the unit gives the service, made here without systemd: /run/mirabex exists
// already, root's and 0755 (RuntimeDirectory=), mounted from outside into a /run of the
// service's own that is otherwise empty and read-only (TemporaryFileSystem=), in a mount
// namespace of the service's own over a run root. A login user's write through the library's
// client, from outside, is served there, and a stop leaves the folder, which systemd removes
// itself.
TEST(SystemdLayout, ServiceServesFromTheFolderSystemdMakes) {
    if (::geteuid() != 0) GTEST_SKIP() << "the service runs as root";
    testing::TempDir root, fallback;
    const fs::path run = root.fs_path() / "run", folder = run / "mirabex";
    const fs::path led = root.fs_path() / "sys/class/leds/tpacpi::kbd_backlight";
    fs::create_directories(folder);
    fs::create_directories(led);
    write_text(led / "max_brightness", "2\n");
    write_text(led / "brightness", "0\n");
    for (const fs::path& path : {root.fs_path(), run, folder}) ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    // What the client's own script says when it is run instead of the service.
    write_text(fallback.fs_path() / "sh",
               "#!/bin/sh\necho '{\"available\":true,\"known\":true,\"level\":0,\"max_level\":1,"
               "\"source\":\"framework\",\"applied\":true,\"reason\":\"\"}'\n");
    for (const fs::path& path : {fallback.fs_path(), fallback.fs_path() / "sh"}) ASSERT_EQ(::chmod(path.c_str(), 0755), 0);

    // Where the folder as the outside sees it stays reachable once the empty /run hides it.
    const fs::path outside = root.fs_path() / "outside";
    fs::create_directory(outside);
    int errors[2];
    ASSERT_EQ(::pipe2(errors, O_CLOEXEC), 0);
    const pid_t service = ::fork();
    ASSERT_GE(service, 0);
    if (service == 0) {
        const bool laid_out =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount(folder.c_str(), outside.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
            ::mount("tmpfs", run.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") == 0 &&
            ::mkdir(folder.c_str(), 0755) == 0 &&
            ::mount(outside.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
            ::umount2(outside.c_str(), MNT_DETACH) == 0 &&
            ::mount(nullptr, run.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, "mode=0755") == 0;
        if (!laid_out) ::_exit(126);
        ::dup2(errors[1], STDERR_FILENO);
        ::setenv("MIRABEX_LINUX_ROOT", root.path().c_str(), 1);
        ::execl(MIRABEX_PROGRAM, MIRABEX_PROGRAM, "--service", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(errors[1]);

    const std::string socket = (folder / "hal.sock").string();
    const auto write_as_login_user = [&](std::uint8_t level) {
        return testing::run_as(1001, [&]() -> std::string {
            hal::BacklightOptions options;
            options.endpoint = socket;
            options.script.folders = {fallback.path()};
            const auto result = hal::write_keyboard_backlight(level, options);
            if (!result) return hal::hal_error_display(result.error());
            if (result->source == hal::KeyboardSource::Framework) return "fell back";
            return "applied " + std::to_string(result->level);
        });
    };
    // Up once it answers; a service that ended instead says why on its standard error.
    std::optional<std::string> written;
    int status = 0;
    bool ended = false;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20); std::chrono::steady_clock::now() < end;) {
        if ((ended = ::waitpid(service, &status, WNOHANG) == service)) break;
        if (fs::exists(socket) && (written = write_as_login_user(2)) != "fell back") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // 126: the layout could not be made (no mount namespace here).
    ASSERT_FALSE(ended) << "the service ended with status " << status << ": " << testing::read_to_end(errors[0]);
    EXPECT_EQ(written, "applied 2");
    EXPECT_EQ(read_whole_file(led / "brightness"), "2\n");

    const std::optional<int> stopped = testing::stop_child(service, std::chrono::seconds(20));
    ASSERT_TRUE(stopped) << "the service did not end on its stop request";
    EXPECT_TRUE(WIFEXITED(*stopped) && WEXITSTATUS(*stopped) == 0) << *stopped << ": " << testing::read_to_end(errors[0]);
    EXPECT_FALSE(fs::exists(socket));
    EXPECT_TRUE(fs::is_directory(folder));
}

using testing::ProgramRun;

// `program` with `arguments` as `uid` (the caller's own when nullopt), MIRABEX_LINUX_ROOT set.
ProgramRun run_as(std::optional<uid_t> uid, const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& root) {
    return testing::run_program_as(uid, program, arguments, {{"MIRABEX_LINUX_ROOT", root}});
}

// The real program, copied into root's folder with spaces and started through a symbolic link.
// Run by a login user (uid 1000) who may write the unit folder: an unprivileged run keeps the
// lookup that starts beside the program, so the fake systemctl there is the one it runs. The unit
// names the copy's resolved path. (Root would take systemctl from the system folders only.)
// The folder is kept out of /tmp, which the unit hides from the service.
TEST_F(SystemdInstall, ProgramRegistersItsOwnResolvedPath) {
    if (::geteuid() != 0) GTEST_SKIP() << "the registered program must belong to root";
    testing::TempDir kept("/var/lib");
    const fs::path folder = kept.fs_path() / "dossier avec espaces";
    fs::create_directory(folder);
    for (const fs::path& path : {kept.fs_path(), folder}) ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    const fs::path copy = place_program(folder);
    fs::create_symlink(copy, root_.fs_path() / "lien");
    hand_over_to_login_user();
    const std::string link = (root_.fs_path() / "lien").string();

    ProgramRun installed = run_as(1000, link, {"service", "install"}, root_.path());
    EXPECT_EQ(installed.exit_code, 0) << installed.standard_error;
    EXPECT_EQ(installed.standard_output, "service MirabexHal installé et démarré au prochain reboot\n"
                                         "démarrez-le avec : systemctl start MirabexHal\n");
    EXPECT_EQ(read_whole_file(unit_path()), unit_for("\"" + copy.string() + "\""));
    EXPECT_EQ(manager_calls(),
              (std::vector<std::string>{verify_call(), "systemctl daemon-reload", loaded_call(), "systemctl enable " + kUnitName}));

    fail_on("disable");
    ProgramRun refused = run_as(1000, link, {"service", "uninstall"}, root_.path());
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.standard_output, "");
    EXPECT_EQ(refused.standard_error,
              "erreur : suppression du service refusée (systemctl disable : code de sortie 4 : Failed to disable unit: "
              "Access denied)\n");

    fs::remove(root_.fs_path() / "fail-disable");
    ProgramRun removed = run_as(1000, link, {"service", "uninstall"}, root_.path());
    EXPECT_EQ(removed.exit_code, 0) << removed.standard_error;
    EXPECT_EQ(removed.standard_output, "service MirabexHal désinstallé\n");
    EXPECT_FALSE(fs::exists(unit_path()));
}

// A program where the unit would hide it from the service is not registered, even when root's
// alone and started through a link from a folder the unit leaves in view (as /usr/local/bin
// would be): the place is the one the link leads to. Neither the unit nor systemctl is touched.
// Run as the login user of the test above, so that a registration that went ahead would reach
// the fake systemctl beside the program, never the system's.
TEST_F(SystemdInstall, ProgramTheUnitWouldHideIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "the registered program must belong to root";
    hand_over_to_login_user();
    for (const std::string place : {"/tmp", "/var/tmp"}) {
        SCOPED_TRACE(place);
        testing::TempDir hidden(place);
        const fs::path folder = hidden.fs_path() / "outils";
        fs::create_directory(folder);
        for (const fs::path& path : {hidden.fs_path(), folder}) ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
        const fs::path copy = place_program(folder), link = root_.fs_path() / "mirabex";
        fs::remove(link);
        fs::create_symlink(copy, link);

        ProgramRun run = run_as(1000, link.string(), {"service", "install"}, root_.path());
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.standard_output, "");
        EXPECT_EQ(run.standard_error, "erreur : création du service refusée (exécutable sous " + place +
                                          ", caché au service par son unité : installez mirabex ailleurs)\n");
        EXPECT_FALSE(fs::exists(unit_path()));
        EXPECT_EQ(manager_calls(), std::vector<std::string>{});
    }
}

// A program on a file system mounted nosuid, as removable media are, which whoever mounted it
// can replace by another at the same path, or at a path systemd refuses in a unit, is not
// registered: neither the unit nor systemctl is touched. Where the path is refused too, that is
// the reason given, as it says what to change (/tmp is often mounted nosuid). Run as the login
// user of the tests above, from a mount namespace of its own where the program's folder is
// mounted nosuid.
TEST_F(SystemdInstall, ProgramOnRemovableMediaOrAtAPathSystemdRefusesIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "the registered program must belong to root; mounts";
    hand_over_to_login_user();
    struct Case {
        std::string base, folder;
        bool nosuid;
        std::string reason;
    };
    const Case cases[] = {
        {"/var/lib", "support", true, "exécutable sur un système de fichiers monté nosuid, comme un support amovible"},
        {"/var/lib", "l'outil", false, "chemin de l'exécutable avec le caractère ', refusé par systemd"},
        {"/var/lib", "outil\x7f", false, "chemin de l'exécutable avec le caractère de contrôle 0x7f, refusé par systemd"},
        {"/var/lib", "l'outil", true, "chemin de l'exécutable avec le caractère ', refusé par systemd"},
        {"/tmp", "support", true, "exécutable sous /tmp, caché au service par son unité"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base + "/" + c.folder + (c.nosuid ? " (nosuid)" : ""));
        testing::TempDir kept(c.base);
        const fs::path folder = kept.fs_path() / c.folder;
        fs::create_directory(folder);
        for (const fs::path& path : {kept.fs_path(), folder}) ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
        const fs::path copy = place_program(folder);

        const std::string mount = c.nosuid ? "mount --bind \"$1\" \"$1\" && mount -o remount,bind,nosuid \"$1\" && " : "";
        ProgramRun run = run_as(std::nullopt, "/usr/bin/unshare",
                                {"--mount", "--propagation", "private", "--", "/bin/sh", "-c",
                                 mount + "exec setpriv --reuid=1000 --regid=1000 --clear-groups -- \"$2\" service install", "sh",
                                 folder.string(), copy.string()},
                                root_.path());
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.standard_output, "");
        EXPECT_EQ(run.standard_error, "erreur : création du service refusée (" + c.reason + " : installez mirabex ailleurs)\n");
        EXPECT_FALSE(fs::exists(unit_path()));
        EXPECT_EQ(manager_calls(), std::vector<std::string>{});
    }
}

// A program that someone besides root could change is not registered to run as root: neither
// the unit nor systemctl is touched.
TEST_F(SystemdInstall, ProgramOthersCanChangeIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs files of root and of another user";
    struct Case {
        const char* name;
        mode_t folder_mode;
        mode_t file_mode;
        uid_t file_owner;
        std::string fault;  // after the part of the path
    };
    // Out of the root, which a privileged run takes only when it is root's alone.
    testing::TempDir shared;
    const fs::path folder = shared.fs_path() / "partagé";
    const fs::path copy = folder / "mirabex";
    close_root_to_others();
    const Case cases[] = {
        {"folder writable by all", 0777, 0755, 0, folder.string() + " est modifiable par tous"},
        {"sticky folder writable by all", 01777, 0755, 0, folder.string() + " est modifiable par tous"},
        {"folder writable by its group", 0775, 0755, 0, folder.string() + " est modifiable par le groupe 0"},
        {"program writable by its group", 0755, 0775, 0, copy.string() + " est modifiable par le groupe 0"},
        {"program of another user", 0755, 0755, 1000, copy.string() + " appartient à l'utilisateur 1000"},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder);
        fs::create_directory(folder);
        fs::copy_file(MIRABEX_PROGRAM, copy);
        ASSERT_EQ(::chown(copy.c_str(), c.file_owner, 0), 0);
        ASSERT_EQ(::chmod(copy.c_str(), c.file_mode), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
        ProgramRun run = run_as(std::nullopt, copy.string(), {"service", "install"}, root_.path());
        EXPECT_EQ(run.exit_code, 1) << c.name;
        EXPECT_EQ(run.standard_output, "") << c.name;
        EXPECT_EQ(run.standard_error, "erreur : exécutable non protégé : " + c.fault +
                                          " ; installez mirabex dans un dossier que seul root peut modifier\n")
            << c.name;
        EXPECT_FALSE(fs::exists(unit_path())) << c.name;
        EXPECT_EQ(manager_calls(), std::vector<std::string>{}) << c.name;
    }
}

// Root handed a fixture root it refuses (a link in it, as `sudo -E` hands on a user's own) would
// otherwise register the service on the real system: neither install nor uninstall touches
// anything, and each says why, naming the tree. The system's unit folder and its systemctl and
// systemd-analyze are, for the program, those of a mount namespace of the test's own: the unit
// folder a folder of the test's, where a run that went on would show, and the fakes, which
// record what they were asked. The program lies in a folder only root may change, as an
// install from anywhere else is refused for that before the unit is written.
TEST_F(SystemdInstall, ProgramHandedARootItRefusesTouchesNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "the tree is refused to a privileged run; mounts";
    if (!fs::is_directory("/etc/systemd/system")) GTEST_SKIP() << "no /etc/systemd/system to stand in for";
    testing::TempDir kept("/var/lib"), system_units, tree_base;
    const fs::path copy = place_program(kept.fs_path());
    const fs::path tree = tree_base.fs_path() / "arbre";
    fs::create_directories(tree / "etc");
    for (const fs::path& folder : {tree, tree / "etc"}) ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    fs::create_symlink("/etc/hostname", tree / "etc" / "lien");
    const std::string system_dir = system_units.path();
    const std::string reason = (tree / "etc" / "lien").string() + " est un lien symbolique";

    const std::string stand_in =
        "mount --bind \"$1\" /etc/systemd/system || exit 125\n"
        "for program in systemctl systemd-analyze; do\n"
        "  for folder in /usr/sbin /usr/bin /sbin /bin; do\n"
        "    if [ -f \"$folder/$program\" ]; then mount --bind \"$2/$program\" \"$folder/$program\" || exit 125; fi\n"
        "  done\n"
        "done\n"
        "exec \"$3\" service \"$4\"\n";
    const std::pair<std::string, std::string> cases[] = {{"install", "création"}, {"uninstall", "suppression"}};
    for (const auto& [command, what] : cases) {
        SCOPED_TRACE(command);
        // Something for an uninstall that went on to remove, nothing for an install to meet.
        fs::remove(system_units.fs_path() / kUnitName);
        if (command == "uninstall") write_text(system_units.fs_path() / kUnitName, unit_for("\"" + copy.string() + "\""));
        const auto listing = [&] {
            std::vector<std::pair<std::string, fs::file_time_type>> entries = {{".", fs::last_write_time(system_units.fs_path())}};
            for (const auto& entry : fs::directory_iterator(system_units.fs_path())) {
                entries.emplace_back(entry.path().filename().string(), fs::last_write_time(entry.path()));
            }
            return entries;
        };
        const auto before = listing();

        ProgramRun run = run_as(std::nullopt, "/usr/bin/unshare",
                                {"--mount", "--propagation", "private", "--", "/bin/sh", "-c", stand_in, "sh", system_dir,
                                 bin_.string(), copy.string(), command},
                                tree.string());
        ASSERT_NE(run.exit_code, 125) << "the stand-ins could not be mounted: " << run.standard_error;
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.standard_output, "");
        EXPECT_EQ(run.standard_error, "erreur : " + what + " du service refusée (arborescence MIRABEX_LINUX_ROOT=" + tree.string() +
                                          " refusée : " + reason + " ; le système réel n'est pas modifié à sa place)\n");
        EXPECT_EQ(listing(), before);
        EXPECT_EQ(manager_calls(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace mirabex::cli::linux_service
