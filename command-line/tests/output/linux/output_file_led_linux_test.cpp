// --out where others could lead it: as root, never where the user who could have chosen the way
// (a folder of theirs, a link of theirs) could not write; block devices never; the caller's own
// descriptors by their names, pipes included; another user's fifo never waited for.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "support/linux/loop_device.h"
#include "support/linux/program_run.h"
#include "mirabex/hal/os_error.h"
#include "output/linux/output_file_linux.h"
#include "platform.h"
#include "support/file_text.h"
#include "support/linux/unprivileged.h"
#include "support/temp_dir.h"

namespace mirabex::cli {
namespace {

namespace fs = std::filesystem;
using testing::read_whole_file;

constexpr uid_t kNobody = 65534;
constexpr uid_t kLogin = 1001;
constexpr uid_t kOtherLogin = 1002;

testing::ProgramRun run_profiles(std::optional<uid_t> uid, const std::string& profiles, const std::string& out) {
    return testing::run_build_program_as(uid, MIRABEX_PROGRAM, {"profiles", "--profiles", profiles, "--out", out});
}

void own(const fs::path& path, uid_t uid) { ASSERT_EQ(::lchown(path.c_str(), uid, uid), 0) << path; }

// base/closed/secret (root's alone), base/nobody/ (nobody's own folder), base/1001/ and
// base/1002/ (two login users' own folders).
class LedReport : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root and the folders of other users";
        ::chmod(base_.path().c_str(), 0755);
        ::chmod(profiles_.path().c_str(), 0755);
        for (const auto& [name, uid] : {std::pair<const char*, uid_t>{"closed", 0}, {"nobody", kNobody},
                                        {"1001", kLogin}, {"1002", kOtherLogin}}) {
            fs::create_directory(base_.fs_path() / name);
            ::chmod((base_.fs_path() / name).c_str(), 0755);
            own(base_.fs_path() / name, uid);
        }
        reset_secret();
        report_ = testing::run_program_as(std::nullopt, MIRABEX_PROGRAM, {"profiles", "--profiles", profiles_.path()})
                      .standard_output;
        ASSERT_NE(report_, "");
    }
    void reset_secret() const {
        std::ofstream(secret()) << "secret";
        ::chmod(secret().c_str(), 0600);
    }
    fs::path at(const std::string& name) const { return base_.fs_path() / name; }
    fs::path secret() const { return at("closed/secret"); }
    void link(const std::string& name, const fs::path& target, uid_t owner) const {
        fs::create_symlink(target, at(name));
        own(at(name), owner);
    }

    testing::TempDir base_, profiles_;
    std::string report_;
};

TEST_F(LedReport, RootGoesOnlyWhereWhoeverLedItCouldWrite) {
    link("nobody/report.json", secret(), kNobody);
    link("nobody/up.json", "../closed/secret", kNobody);
    link("nobody/mine.json", "own.json", kNobody);
    std::ofstream(at("nobody/own.json")) << "nobody's";
    own(at("nobody/own.json"), kNobody);
    fs::create_directory(at("nobody/roots"));  // root's, inside nobody's folder
    link("1002/notes.json", at("1001/notes"), kOtherLogin);
    std::ofstream(at("1001/notes")) << "1001's";
    own(at("1001/notes"), kLogin);
    struct Case {
        const char* name;
        std::string out;
        std::string refusal;   // empty: written
        fs::path untouched;    // keeps what it held
    };
    const std::string base = base_.path();
    const Case cases[] = {
        {"nobody's link in nobody's folder to root's file", base + "/nobody/report.json",
         base + "/nobody/report.json mène où l'utilisateur 65534 ne peut écrire : non suivi", secret()},
        {"nobody's relative link out of nobody's folder", base + "/nobody/up.json",
         base + "/nobody/.. mène où l'utilisateur 65534 ne peut écrire : non suivi", secret()},
        {"root's folder inside nobody's", base + "/nobody/roots/report.json",
         base + "/nobody/roots mène où l'utilisateur 65534 ne peut écrire : non suivi", {}},
        {"a login user's link to another login user's file", base + "/1002/notes.json",
         base + "/1002/notes.json mène où l'utilisateur 1002 ne peut écrire : non suivi", at("1001/notes")},
        {"nobody's link to nobody's own file", base + "/nobody/mine.json", "", {}},
        {"a new file in nobody's folder", base + "/nobody/new.json", "", {}},
    };
    for (const Case& c : cases) {
        const auto before = c.untouched.empty() ? std::string() : read_whole_file(c.untouched);
        const auto run = run_profiles(std::nullopt, profiles_.path(), c.out);
        if (c.refusal.empty()) {
            EXPECT_EQ(run.exit_code, 0) << c.name << ": " << run.standard_error;
            EXPECT_EQ(read_whole_file(c.out), report_) << c.name;
        } else {
            EXPECT_EQ(run.exit_code, 1) << c.name;
            EXPECT_EQ(run.standard_error, "erreur : écriture de " + c.out + " : " + c.refusal + "\n") << c.name;
        }
        if (!c.untouched.empty()) {
            EXPECT_EQ(read_whole_file(c.untouched), before) << c.name;
        }
    }
    EXPECT_FALSE(fs::exists(at("nobody/roots/report.json")));
}

// A block device is never written, whoever's it is and however it is reached: the node made
// here names a loop device no system has, so that nothing could be written should that fail.
TEST_F(LedReport, ABlockDeviceIsNeverWritten) {
    ASSERT_EQ(::mknod(at("closed/disk").c_str(), S_IFBLK | 0666, ::makedev(7, 0xfffff)), 0);
    link("closed/to-disk", at("closed/disk"), 0);
    for (const std::string name : {"closed/disk", "closed/to-disk"}) {
        for (const std::optional<uid_t> uid : {std::optional<uid_t>(), std::optional<uid_t>(kLogin)}) {
            const auto run = run_profiles(uid, profiles_.path(), at(name).string());
            EXPECT_EQ(run.exit_code, 1) << name;
            EXPECT_EQ(run.standard_error, "erreur : écriture de " + at(name).string() + " : périphérique bloc " +
                                              at("closed/disk").string() + " : non écrit\n")
                << name << (uid ? " as a login user" : " as root");
        }
    }
}

// The caller's own descriptor is written where it stands, but not when it is open on a block
// device: the device here is a loop device over a file of the test's own, so that nothing else
// could be written should that fail.
TEST_F(LedReport, TheCallersOwnDescriptorOnABlockDeviceIsNeverWritten) {
    const fs::path backing = at("closed/backing");
    std::ofstream(backing) << std::string(64 * 1024, '\0');
    const testing::LoopDevice device(backing.string(), at("closed/loop").string());
    if (!device.attached()) GTEST_SKIP() << "no loop device to attach here";
    // Left open across the program's start, as a shell's redirection would leave it.
    const int inherited = ::fcntl(device.descriptor(), F_DUPFD, 10);
    ASSERT_GE(inherited, 0);
    const std::string number = std::to_string(inherited);
    for (const std::string& out : {"/proc/self/fd/" + number, "/dev/fd/" + number}) {
        for (const std::optional<uid_t> uid : {std::optional<uid_t>(), std::optional<uid_t>(kLogin)}) {
            const std::string who = uid ? "as a login user" : "as root";
            const auto run = run_profiles(uid, profiles_.path(), out);
            EXPECT_EQ(run.exit_code, 1) << out << " " << who;
            EXPECT_EQ(run.standard_error,
                      "erreur : écriture de " + out + " : périphérique bloc /proc/self/fd/" + number + " : non écrit\n")
                << out << " " << who;
        }
    }
    ::close(inherited);
    EXPECT_EQ(device.first_bytes(4096).find_first_not_of('\0'), std::string::npos) << "written to the device";
}

// The names of the caller's own streams reach its own descriptors, a pipe as well as any other.
TEST_F(LedReport, TheCallersOwnStreamsByTheirNames) {
    for (const std::optional<uid_t> uid : {std::optional<uid_t>(), std::optional<uid_t>(kNobody), std::optional<uid_t>(kLogin)}) {
        const std::string who = uid ? std::to_string(*uid) : "root";
        for (const char* out : {"/dev/stdout", "/proc/self/fd/1"}) {
            const auto run = run_profiles(uid, profiles_.path(), out);
            EXPECT_EQ(run.exit_code, 0) << out << " as " << who << ": " << run.standard_error;
            EXPECT_EQ(run.standard_output, report_) << out << " as " << who;
        }
        const auto run = run_profiles(uid, profiles_.path(), "/dev/stderr");
        EXPECT_EQ(run.exit_code, 0) << "/dev/stderr as " << who;
        EXPECT_EQ(run.standard_error, report_) << "/dev/stderr as " << who;
        EXPECT_EQ(run.standard_output, "") << "/dev/stderr as " << who;
    }
}

// A login user writes into another login user's fifo (one that lets them), without ever being
// held: no reader is an error at once, a reader that never reads an error at the deadline, and a
// reader that reads gets everything. (bench/output_fifo times the writer at both.)
TEST_F(LedReport, AnotherUsersFifoIsNeverWaitedFor) {
    using std::chrono::milliseconds;
    // The bound the writer is given where it must stop at it; elsewhere, one far beyond what any
    // run takes, only so that a regression fails instead of hanging.
    constexpr milliseconds kStalled{200};
    constexpr milliseconds kSafetyNet{60000};
    const fs::path fifo = at("1002/rapport.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    ::chmod(fifo.c_str(), 0666);
    own(fifo, kOtherLogin);
    // More than the smallest pipe holds, so that a reader that takes nothing stops the writer.
    const std::string big(256 * 1024, 'x');
    const auto write_as_login = [&](std::string_view bytes, milliseconds deadline) {
        return testing::run_as(kLogin, [&] {
                   auto written = write_report_file(fifo.string(), bytes, deadline);
                   return written ? std::string("written") : written.error();
               })
            .value_or("(the login user's run failed)");
    };
    EXPECT_EQ(write_as_login(big, kStalled), "fifo " + fifo.string() + " sans lecteur");

    // A reader that is there but takes nothing. Should the writer wait for it after all, the
    // reader empties the fifo once the writer has been at it for far longer than its bound, so
    // that a regression fails here instead of hanging.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    char chunk[65536];
    int done[2];
    ASSERT_EQ(::pipe2(done, O_CLOEXEC), 0);
    std::string stalled;
    std::thread writer([&] {
        stalled = write_as_login(big, kStalled);
        ::close(done[1]);
    });
    for (pollfd finished{done[0], POLLIN, 0}; ::poll(&finished, 1, static_cast<int>(kSafetyNet.count())) == 0;) {
        while (::read(reader, chunk, sizeof chunk) > 0) {
        }
    }
    writer.join();
    ::close(done[0]);
    EXPECT_EQ(stalled, hal::os_error_text(ETIMEDOUT));
    while (::read(reader, chunk, sizeof chunk) > 0) {
    }

    // A reader that takes everything gets everything, however slowly it is let read. The test's
    // own writer end keeps the fifo from looking ended before the user's writer comes, and ends
    // the reading after it.
    const int keeper = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(keeper, 0);
    std::string received;
    std::thread drain([&] {
        while (received.size() < big.size()) {
            pollfd ready{reader, POLLIN, 0};
            if (::poll(&ready, 1, -1) < 0) break;
            const ssize_t n = ::read(reader, chunk, sizeof chunk);
            if (n > 0) received.append(chunk, static_cast<std::size_t>(n));
            if (n == 0) break;
        }
    });
    EXPECT_EQ(write_as_login(big, kSafetyNet), "written");
    ::close(keeper);
    drain.join();
    ::close(reader);
    EXPECT_EQ(received.size(), big.size());
    EXPECT_TRUE(received == big);
}

// The link rules where they are easy to get wrong: the kernel's rule for shared folders holds
// only in a sticky folder all may write (not one all may write without the sticky bit, nor a
// sticky one only its owner may write), whoever runs; as root, the folder all may write lets
// anyone lead it. The kernel's number of links is followed, one more is not; a link to "/" ends
// on a folder.
TEST_F(LedReport, TheLinkRulesAtTheirEdges) {
    for (const auto& [name, mode] : {std::pair<const char*, mode_t>{"open", 0777}, {"sticky-closed", 01755}, {"shared", 01777}}) {
        fs::create_directory(at(name));
        ASSERT_EQ(::chmod(at(name).c_str(), mode), 0);
        link(std::string(name) + "/to-notes", at("1001/notes"), kOtherLogin);
    }
    link("closed/c1", at("1001/notes"), 0);
    for (int i = 2; i <= 41; ++i) link("closed/c" + std::to_string(i), "c" + std::to_string(i - 1), 0);
    link("closed/to-root", "/", 0);
    const std::string base = base_.path();
    struct Case {
        const char* path;
        std::optional<uid_t> uid;  // root when nullopt
        std::string refusal;       // empty: written
    };
    const Case cases[] = {
        {"open/to-notes", kLogin, ""},
        {"sticky-closed/to-notes", kLogin, ""},
        {"shared/to-notes", kLogin,
         "lien symbolique " + base + "/shared/to-notes de l'utilisateur 1002 dans un dossier partagé : non suivi"},
        {"open/to-notes", std::nullopt, base + "/open/to-notes mène où tous ne peuvent écrire : non suivi"},
        {"sticky-closed/to-notes", std::nullopt, ""},
        {"closed/c40", kLogin, ""},
        {"closed/c41", kLogin, hal::os_error_text(ELOOP)},
        {"closed/c40", std::nullopt, ""},
        {"closed/to-root", kLogin, hal::os_error_text(EISDIR)},
        {"closed/to-root", std::nullopt, hal::os_error_text(EISDIR)},
    };
    for (const Case& c : cases) {
        std::ofstream(at("1001/notes")) << "1001's";
        const std::string who = c.uid ? std::to_string(*c.uid) : "root";
        const auto step = [&] {
            auto written = write_file_replacing(base + "/" + c.path, "report");
            return written ? std::string() : written.error();
        };
        const auto refusal = c.uid ? testing::run_as(*c.uid, step) : std::optional<std::string>(step());
        EXPECT_EQ(refusal, c.refusal) << c.path << " as " << who;
        if (c.refusal.empty()) {
            EXPECT_EQ(read_whole_file(at("1001/notes")), "report") << c.path << " as " << who;
        } else {
            EXPECT_EQ(read_whole_file(at("1001/notes")), "1001's") << c.path << " as " << who;
        }
    }
}

}  // namespace
}  // namespace mirabex::cli
