// Arguments, messages and exit codes of the console program, with recording actions.
#include <gtest/gtest.h>

#include <map>
#include <new>
#include <optional>

#include "commands/command_line.h"

namespace mirabex::cli {
namespace {

// These tests drive run_command_line with actions that touch nothing real: each one logs its call,
// captures its text and returns a result the test has set beforehand. A test fills in a Recorder,
// calls run with the arguments after the program name, then compares the exit code, both streams
// and the call log. An empty log therefore shows that a command was turned down before any
// recorded action ran. Output and calls accumulate in the Recorder, so each scenario takes a fresh
// one.
struct Recorder {
    std::string out, err;
    std::vector<std::string> calls;
    std::map<std::string, std::string> files;
    // The default report has no final line feed, so the one seen in the output or the file must
    // come from the command line code.
    Result<std::string, std::string> report = std::string("{\n  \"a\": 1\n}");
    Status<std::string> service_outcome = Unit{};
    Status<std::string> file_outcome = Unit{};
    bool stdout_ok = true;
    bool out_of_memory = false;
    std::optional<RefusedFixtureRoot> refused_root;

    // The lambdas hold a pointer to this Recorder and read its fields when called, so it must
    // outlive the returned actions.
    CommandActions actions() {
        CommandActions a;
        a.run_service_dispatcher = [this] {
            calls.push_back("dispatcher");
            // 7 is none of the program's own codes 0, 1 and 2, so seeing it as the exit code
            // proves that the dispatcher's result is passed on.
            return 7;
        };
        a.install_service = [this] {
            calls.push_back("install");
            return service_outcome;
        };
        a.uninstall_service = [this] {
            calls.push_back("uninstall");
            return service_outcome;
        };
        a.detect_report = [this](const std::string& dir) {
            calls.push_back("detect " + dir);
            return report;
        };
        a.profiles_report = [this](const std::string& dir) {
            calls.push_back("profiles " + dir);
            // Thrown after the call is logged, as if memory ran out while the report was being
            // built.
            if (out_of_memory) throw std::bad_alloc();
            return report;
        };
        a.write_output_file = [this](const std::string& path, std::string_view bytes) {
            calls.push_back("write " + path);
            // Contents are kept only for a successful write, while the call is logged either way.
            if (file_outcome) files[path] = std::string(bytes);
            return file_outcome;
        };
        a.write_stdout = [this](std::string_view t) {
            // The text is captured even when the stream is set to fail.
            out += t;
            return stdout_ok;
        };
        a.write_stderr = [this](std::string_view t) {
            err += t;
            return true;
        };
        // This query is not logged, so the expected call lists hold only the actions that do the
        // work.
        a.refused_fixture_root = [this] { return refused_root; };
        return a;
    }

    int run(std::vector<std::string> args) { return run_command_line(args, actions()); }
};

// Kept without a final line feed, which the expectations add where the program prints it.
const std::string usage = std::string(usage_text());

// The whole text is spelled out here because the other tests compare against usage_text() itself
// and would follow an accidental change.
TEST(UsageText, IsTheThirteenLinesWithoutFinalLineFeed) {
    const std::string expected =
        "Usage :\n"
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
    EXPECT_EQ(usage, expected);
}

TEST(CommandLine, UsageOnStandardOutput) {
    Recorder none;
    // No arguments is a usage error by its code, yet the text goes to standard output as for help.
    EXPECT_EQ(none.run({}), 2);
    EXPECT_EQ(none.out, usage + "\n");
    EXPECT_EQ(none.err, "");
    for (const char* help : {"-h", "--help"}) {
        Recorder r;
        // The extra word shows that help wins as soon as it comes first; after a command, -h is
        // read as an option.
        EXPECT_EQ(r.run({help, "ignored"}), 0);
        EXPECT_EQ(r.out, usage + "\n");
        EXPECT_TRUE(r.calls.empty());
    }
}

// Every usage error: message, empty line, usage on standard error; nothing run, nothing printed.
TEST(CommandLine, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The cases also fix the order of the checks. A missing value is reported before an unknown
    // name, so "--bogus" alone lacks a value and "--bogus x" is unknown. Options are parsed before
    // the command is judged, so "frobnicate --bogus x" complains about the option. Names are
    // case-sensitive. In the last case, 0xFF and 0xFE can never occur in UTF-8, and each becomes
    // one replacement character, EF BF BD.
    const std::vector<Case> cases = {
        {{"detect", "--out"}, "erreur : valeur manquante pour --out"},
        {{"detect", "--bogus"}, "erreur : valeur manquante pour --bogus"},
        {{"detect", "--bogus", "x"}, "erreur : option inconnue : --bogus"},
        {{"detect", "word"}, "erreur : valeur manquante pour word"},
        {{"detect", "-h"}, "erreur : valeur manquante pour -h"},
        {{"detect", "-h", "x"}, "erreur : option inconnue : -h"},
        {{"detect", "--profiles", "p", "--out"}, "erreur : valeur manquante pour --out"},
        {{"frobnicate"}, "commande inconnue : frobnicate"},
        {{"frobnicate", "--profiles", "p"}, "commande inconnue : frobnicate"},
        {{"frobnicate", "--bogus", "x"}, "erreur : option inconnue : --bogus"},
        {{"DETECT"}, "commande inconnue : DETECT"},
        {{"service"}, "erreur : sous-action manquante pour service : install ou uninstall"},
        {{"service", "start"}, "commande service inconnue (install ou uninstall)"},
        {{"service", "INSTALL"}, "commande service inconnue (install ou uninstall)"},
        {{"detect", "\xff\xfe", "x"}, "erreur : option inconnue : \xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        Recorder r;
        EXPECT_EQ(r.run(c.args), 2) << c.message;
        EXPECT_EQ(r.err, c.message + "\n\n" + usage + "\n");
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.calls.empty()) << c.message;
    }
}

TEST(CommandLine, ReportsGoToStandardOutputWithOneLineFeed) {
    Recorder r;
    EXPECT_EQ(r.run({"detect"}), 0);
    EXPECT_EQ(r.out, "{\n  \"a\": 1\n}\n");
    // Without --profiles, the action receives the plain default "profiles".
    EXPECT_EQ(r.calls, std::vector<std::string>{"detect profiles"});

    Recorder twice;
    EXPECT_EQ(twice.run({"profiles", "--profiles", "first", "--profiles", "second"}), 0);
    // A repeated option is accepted and its last value wins.
    EXPECT_EQ(twice.calls, std::vector<std::string>{"profiles second"});
}

TEST(CommandLine, OutFileTakesTheReportAndNothingIsPrinted) {
    // Both report commands accept --out, and the order of the options does not matter.
    for (const char* command : {"detect", "profiles"}) {
        Recorder r;
        EXPECT_EQ(r.run({command, "--out", "r.json", "--profiles", "dir"}), 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.files["r.json"], "{\n  \"a\": 1\n}\n");
    }
}

TEST(CommandLine, FailuresAreOneErrorLineAndExitCodeOne) {
    Recorder report;
    report.report = fail(std::string("profils (profiles) : introuvable"));
    EXPECT_EQ(report.run({"detect", "--out", "r.json"}), 1);
    EXPECT_EQ(report.err, "erreur : profils (profiles) : introuvable\n");
    EXPECT_EQ(report.out, "");
    // A failed report must not reach the write action, or an earlier good file could be replaced.
    EXPECT_TRUE(report.files.empty());

    Recorder file;
    file.file_outcome = fail(std::string("Permission denied (os error 13)"));
    EXPECT_EQ(file.run({"profiles", "--out", "/root/x.json"}), 1);
    // The message names the path and then carries the action's own cause unchanged.
    EXPECT_EQ(file.err, "erreur : écriture de /root/x.json : Permission denied (os error 13)\n");
    EXPECT_EQ(file.out, "");

    Recorder closed;
    // A report that could not be printed counts as a failure although it was built.
    closed.stdout_ok = false;
    EXPECT_EQ(closed.run({"detect"}), 1);
    EXPECT_EQ(closed.err, "erreur : écriture de la sortie standard impossible\n");
}

TEST(CommandLine, ServiceCommandsIgnoreFurtherArguments) {
    Recorder install;
    EXPECT_EQ(install.run({"service", "install", "--profiles", "dir"}), 0);
    EXPECT_EQ(install.calls, std::vector<std::string>{"install"});

    Recorder uninstall;
    uninstall.service_outcome = fail(std::string("suppression du service refusée (code 5)"));
    // The same "--bogus" without a value is a usage error after detect; here it is never parsed.
    EXPECT_EQ(uninstall.run({"service", "uninstall", "--bogus"}), 1);
    EXPECT_EQ(uninstall.calls, std::vector<std::string>{"uninstall"});
    EXPECT_EQ(uninstall.err, "erreur : suppression du service refusée (code 5)\n");
}

TEST(CommandLine, ServiceFlagHandsOverWithoutReadingTheRest) {
    Recorder r;
    EXPECT_EQ(r.run({"--service", "--bogus"}), 7);
    EXPECT_EQ(r.calls, std::vector<std::string>{"dispatcher"});
    EXPECT_EQ(r.out + r.err, "");
}

// A fixture tree that a privileged run refuses leaves the real system in its place: the service
// is then neither registered nor removed, before anything is asked of the system, and the
// commands that only read the machine say once that the tree is ignored. The tree and the reason
// come from the environment and the file system: their control bytes are shown escaped. Nothing
// is said where no command runs.
TEST(CommandLine, ARefusedFixtureTreeStopsTheServiceCommandsAndIsToldByTheOthers) {
    // The raw ESC byte must come out as the four visible characters \x1b, so a path cannot send
    // control sequences to the terminal.
    const std::string reason = "/srv/arbre\x1b[2J/lien est un lien symbolique";
    const std::string shown_reason = "/srv/arbre\\x1b[2J/lien est un lien symbolique";
    const std::string warning = "attention : MIRABEX_LINUX_ROOT ignoré : " + shown_reason + "\n";
    // Both service messages share this tail; the cases put "création" or "suppression" in front.
    // The tree's path and the reason are both escaped.
    const std::string refused = " du service refusée (arborescence MIRABEX_LINUX_ROOT=/srv/arbre\\x1b[2J refusée : " + shown_reason +
                                " ; le système réel n'est pas modifié à sa place)\n";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out, err;
        std::vector<std::string> calls;
    };
    const std::string report = "{\n  \"a\": 1\n}\n";
    // The empty call lists of install and uninstall show the refusal comes before the action.
    // Reading commands keep code 0 and their normal output, with the warning on standard error
    // only, so the JSON stays parseable.
    const Case cases[] = {
        {{"service", "install"}, 1, "", "erreur : création" + refused, {}},
        {{"service", "uninstall"}, 1, "", "erreur : suppression" + refused, {}},
        {{"detect"}, 0, report, warning, {"detect profiles"}},
        {{"detect", "--out", "r.json"}, 0, "", warning, {"detect profiles", "write r.json"}},
        {{"profiles", "--profiles", "p"}, 0, report, warning, {"profiles p"}},
        {{"--service"}, 7, "", warning, {"dispatcher"}},
        {{"--help"}, 0, usage + "\n", "", {}},
        {{"service", "start"}, 2, "", "commande service inconnue (install ou uninstall)\n\n" + usage + "\n", {}},
        {{"frobnicate"}, 2, "", "commande inconnue : frobnicate\n\n" + usage + "\n", {}},
    };
    for (const Case& c : cases) {
        // Names the failing case by its first two arguments, for example "service install".
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        Recorder r;
        r.refused_root = RefusedFixtureRoot{"MIRABEX_LINUX_ROOT", "/srv/arbre\x1b[2J", reason};
        EXPECT_EQ(r.run(c.args), c.code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.calls, c.calls);
    }
}

// Memory running out ends the command with a message and the error status, not an abort.
TEST(CommandLine, ExhaustedMemoryIsAnErrorWithAMessage) {
    Recorder recorder;
    recorder.out_of_memory = true;
    // The exception must be caught inside run_command_line; if it escaped, the test would fail
    // before the message is compared.
    EXPECT_EQ(recorder.run({"profiles", "--profiles", "p"}), kExitError);
    EXPECT_EQ(recorder.err, "erreur : mémoire insuffisante\n");
    EXPECT_EQ(recorder.out, "");
}

}  // namespace
}  // namespace mirabex::cli
