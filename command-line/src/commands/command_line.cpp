// Reading the arguments, choosing the command, and turning every outcome into a message and
// an exit code.
#include "commands/command_line.h"

#include <new>
#include <optional>

#include "mirabex/hal/text.h"

namespace mirabex::cli {

std::string_view usage_text() {
    return "Usage :\n"
           "  mirabex detect   [--profiles DIR] [--out FICHIER]\n"
           "  mirabex profiles [--profiles DIR]\n"
           "  mirabex service  install|uninstall   (Windows : gestionnaire de services)\n"
           "  mirabex --service                    (interne : lancé par Windows)\n"
           "\n"
           "Options :\n"
           "  --profiles  dossier des profils machine TOML (défaut : ./profiles)\n"
           "  --out       écrit le rapport JSON anonymisé dans FICHIER (detect uniquement)\n"
           "\n"
           "La lecture se fait toujours sur la machine locale, en lecture seule.\n"
           "\n"
           "Sortie : JSON sur stdout. Codes de sortie : 0 succès, 1 erreur, 2 usage.";
}

namespace {

struct ReportOptions {
    std::string profiles_dir = "profiles";
    std::optional<std::string> out;
};

// Arguments come from outside: whatever bytes they hold, messages carry valid UTF-8.
std::string shown(std::string_view argument) { return text::decode_utf8_lossy(argument); }

int usage_error(const CommandActions& actions, const std::string& message) {
    actions.write_stderr(message + "\n\n" + std::string(usage_text()) + "\n");
    return kExitUsage;
}

int argument_error(const CommandActions& actions, const std::string& text) {
    return usage_error(actions, "erreur : " + text);
}

int command_error(const CommandActions& actions, const std::string& text) {
    actions.write_stderr("erreur : " + text + "\n");
    return kExitError;
}

// A fixture tree handed on to a privileged run (sudo -E, su without -) and refused by it leaves
// the real system where the tree was meant: a by-hand check aiming at a tree would register the
// service on the machine itself. What changes the system is refused before anything is touched;
// what only reads it says so, once, on standard error, and goes on.
std::optional<RefusedFixtureRoot> refused_fixture_root(const CommandActions& actions) {
    if (!actions.refused_fixture_root) return std::nullopt;
    return actions.refused_fixture_root();
}

void warn_of_refused_fixture_root(const CommandActions& actions) {
    if (const auto refused = refused_fixture_root(actions)) {
        actions.write_stderr("attention : " + refused->variable + " ignoré : " + text::escape_controls(refused->reason) + "\n");
    }
}

int run_service_command(const std::vector<std::string>& args, const CommandActions& actions) {
    if (args.size() < 2) return argument_error(actions, "sous-action manquante pour service : install ou uninstall");
    const bool install = args[1] == "install";
    if (!install && args[1] != "uninstall") return usage_error(actions, "commande service inconnue (install ou uninstall)");
    if (const auto refused = refused_fixture_root(actions)) {
        return command_error(actions, std::string(install ? "création" : "suppression") + " du service refusée (arborescence " +
                                          refused->variable + "=" + text::escape_controls(refused->tree) + " refusée : " +
                                          text::escape_controls(refused->reason) +
                                          " ; le système réel n'est pas modifié à sa place)");
    }
    const Status<std::string> outcome = install ? actions.install_service() : actions.uninstall_service();
    return outcome ? kExitSuccess : command_error(actions, outcome.error());
}

int run_command(const std::vector<std::string>& args, const CommandActions& actions) {
    if (args.empty()) {
        actions.write_stdout(std::string(usage_text()) + "\n");
        return kExitUsage;
    }
    const std::string& first = args[0];
    if (first == "--service") {
        warn_of_refused_fixture_root(actions);
        return actions.run_service_dispatcher();
    }
    if (first == "-h" || first == "--help") {
        actions.write_stdout(std::string(usage_text()) + "\n");
        return kExitSuccess;
    }
    if (first == "service") return run_service_command(args, actions);

    ReportOptions options;
    for (std::size_t i = 1; i < args.size(); i += 2) {
        const std::string& name = args[i];
        if (i + 1 == args.size()) return argument_error(actions, "valeur manquante pour " + shown(name));
        if (name == "--out") {
            options.out = args[i + 1];
        } else if (name == "--profiles") {
            options.profiles_dir = args[i + 1];
        } else {
            return argument_error(actions, "option inconnue : " + shown(name));
        }
    }

    if (first != "detect" && first != "profiles") return usage_error(actions, "commande inconnue : " + shown(first));
    warn_of_refused_fixture_root(actions);
    Result<std::string, std::string> report = std::string();
    if (first == "detect") {
        report = actions.detect_report(options.profiles_dir);
    } else {
        report = actions.profiles_report(options.profiles_dir);
    }
    if (!report) return command_error(actions, report.error());

    std::string document = std::move(*report);
    document += '\n';
    if (options.out) {
        auto written = actions.write_output_file(*options.out, document);
        if (!written) return command_error(actions, "écriture de " + shown(*options.out) + " : " + written.error());
        return kExitSuccess;
    }
    // A report lost on a full disk or a closed pipe is not a success.
    if (!actions.write_stdout(document)) return command_error(actions, "écriture de la sortie standard impossible");
    return kExitSuccess;
}

}  // namespace

int run_command_line(const std::vector<std::string>& args, const CommandActions& actions) {
    try {
        return run_command(args, actions);
    } catch (const std::bad_alloc&) {
        // Whatever was being built is gone with the stack; a short message still fits.
        actions.write_stderr("erreur : mémoire insuffisante\n");
        return kExitError;
    }
}

}  // namespace mirabex::cli
