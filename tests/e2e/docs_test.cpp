// The documents against the program. Every relative link and anchor of the
// README, BENCHMARKS.md and docs/ leads somewhere, in the sources and where an
// installation puts them; every command of their fenced blocks and of the man
// pages' examples runs here, with this machine's directories in place of the
// documented ones, and does what the text says, or is listed below with the
// reason it cannot run here; and the tools' usage, their man pages and the
// README name the same subcommands and options.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"
#include "unit/platform/temp_dir.h"

namespace kelvora::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kSource = KELVORA_SOURCE_DIR;
const std::string kBuild = KELVORA_BUILD_DIR;
constexpr const char* kMenuLastLine = "Q)uit back to L.O.R.D.";

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    while (from <= text.size()) {
        const size_t end = text.find('\n', from);
        lines.push_back(text.substr(from, end == std::string::npos ? end : end - from));
        if (end == std::string::npos) {
            break;
        }
        from = end + 1;
    }
    return lines;
}

std::string file_text(const std::string& path) {
    return read_file(path).value_or("");
}

// The Markdown documents of a tree laid out as the sources are (README.md and
// BENCHMARKS.md at the top, the rest in docs/), as paths relative to it.
std::vector<std::string> markdown_documents(const std::string& root) {
    std::vector<std::string> documents = {"README.md", "BENCHMARKS.md"};
    std::set<std::string> in_docs;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(root + "docs", missing)) {
        if (entry.path().extension() == ".md") {
            in_docs.insert("docs/" + entry.path().filename().string());
        }
    }
    documents.insert(documents.end(), in_docs.begin(), in_docs.end());
    return documents;
}

bool fence_line(const std::string& line) {
    return line.rfind("```", 0) == 0;
}

// The anchors of a document's headings, as the usual renderers make them: lower
// case, blanks turned to hyphens, punctuation left out, repeats numbered.
std::set<std::string> anchors_of(const std::string& text) {
    std::set<std::string> anchors;
    std::map<std::string, int> seen;
    bool fenced = false;
    for (const std::string& line : lines_of(text)) {
        if (fence_line(line)) {
            fenced = !fenced;
        }
        if (fenced || line.empty() || line[0] != '#') {
            continue;
        }
        const std::string title = line.substr(line.find_first_not_of('#'));
        std::string anchor;
        for (const char c : title) {
            const auto byte = static_cast<unsigned char>(c);
            if (std::isalnum(byte) || byte >= 0x80 || c == '-' || c == '_') {
                anchor += static_cast<char>(std::tolower(byte));
            } else if (c == ' ') {
                anchor += '-';
            }
        }
        anchor.erase(0, anchor.find_first_not_of('-'));
        const int repeat = seen[anchor]++;
        anchors.insert(repeat == 0 ? anchor : anchor + "-" + std::to_string(repeat));
    }
    return anchors;
}

// Every relative link and picture of the documents under root that leads
// nowhere, as "document: target".
std::vector<std::string> broken_links(const std::string& root) {
    static const std::regex link(R"(!?\[[^\]]*\]\(([^)\s]+)\))");
    static const std::regex code_span("`[^`]*`");
    std::vector<std::string> broken;
    if (!fs::is_directory(root + "docs")) {
        broken.push_back("docs/: missing");
    }
    for (const std::string& document : markdown_documents(root)) {
        const std::string text = file_text(root + document);
        if (text.empty()) {
            broken.push_back(document + ": (missing or empty)");
            continue;
        }
        bool fenced = false;
        for (const std::string& line : lines_of(text)) {
            if (fence_line(line)) {
                fenced = !fenced;
            }
            if (fenced) {
                continue;
            }
            const std::string plain = std::regex_replace(line, code_span, "");
            for (std::sregex_iterator it(plain.begin(), plain.end(), link), end; it != end; ++it) {
                const std::string target = (*it)[1];
                if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) {
                    continue;
                }
                const size_t hash = target.find('#');
                const std::string file = target.substr(0, hash);
                const fs::path leads_to = file.empty()
                                              ? fs::path(root + document)
                                              : (fs::path(root + document).parent_path() / file);
                if (!fs::exists(leads_to)) {
                    broken.push_back(document + ": " + target);
                } else if (hash != std::string::npos &&
                           anchors_of(file_text(leads_to.string()))
                                   .count(target.substr(hash + 1)) == 0) {
                    broken.push_back(document + ": " + target + " (no such heading)");
                }
            }
        }
    }
    return broken;
}

// The project's pages named in the man pages (.BR name (1)) that are not in dir.
std::vector<std::string> missing_man_pages(const std::string& dir) {
    static const std::regex reference(R"(^\.BR (kelv\w*|lordhost) \(1\))");
    std::vector<std::string> missing;
    for (const auto& entry : fs::directory_iterator(kSource + "/docs/man")) {
        for (const std::string& line : lines_of(file_text(entry.path().string()))) {
            std::smatch match;
            if (std::regex_search(line, match, reference) &&
                !fs::exists(dir + "/" + match[1].str() + ".1")) {
                missing.push_back(entry.path().filename().string() + ": " + match[1].str());
            }
        }
    }
    return missing;
}

// A command as a document gives it: a line of a fenced block (or of a man
// page's example), comments left out, continued lines joined and a `cd` joined
// to the line it is for; or a whole fenced block in a language that is not the
// shell's, named by its language and first line.
struct Command {
    std::string document;
    std::string text;
    int block = 0; // which fenced block of the document
    bool operator<(const Command& other) const {
        return std::tie(document, text) < std::tie(other.document, other.text);
    }
};

std::string trimmed(std::string text) {
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of(" \t") + 1);
    return text;
}

// A shell line without its comment.
std::string without_comment(const std::string& line) {
    const size_t hash = line.find(" #");
    return trimmed(hash == std::string::npos ? line : line.substr(0, hash));
}

std::vector<Command> documented_commands() {
    std::vector<Command> commands;
    for (const std::string& document : markdown_documents(kSource + "/")) {
        if (document == "BENCHMARKS.md") {
            continue; // the benchmarks' commands are not the sysop's; its links are checked
        }
        bool fenced = false;
        int block = 0;
        std::string language;
        bool named = false;
        for (const std::string& line : lines_of(file_text(kSource + "/" + document))) {
            if (fence_line(line)) {
                fenced = !fenced;
                language = fenced ? trimmed(line.substr(3)) : "";
                block += fenced ? 1 : 0;
                named = false;
                continue;
            }
            if (!fenced) {
                continue;
            }
            if (!language.empty() && language != "sh") {
                if (!named) {
                    commands.push_back({document, language + ": " + trimmed(line), block});
                    named = true;
                }
                continue;
            }
            std::string text = trimmed(line);
            if (text.empty() || text[0] == '#') {
                continue;
            }
            text = without_comment(text);
            const bool same_block = !commands.empty() && commands.back().document == document &&
                                    commands.back().block == block;
            std::string* last = same_block ? &commands.back().text : nullptr;
            if (last != nullptr && last->size() > 1 && last->back() == '\\') {
                last->pop_back();
                *last = trimmed(*last) + " " + text;
            } else if (last != nullptr && last->rfind("cd ", 0) == 0 &&
                       last->find("&&") == std::string::npos) {
                *last += " && " + text;
            } else {
                commands.push_back({document, text, block});
            }
        }
    }
    for (const auto& entry : fs::directory_iterator(kSource + "/docs/man")) {
        bool example = false;
        bool literal = false;
        for (const std::string& line : lines_of(file_text(entry.path().string()))) {
            if (line.rfind(".SH", 0) == 0) {
                example = line.find("EXAMPLE") != std::string::npos;
            } else if (example && line == ".nf") {
                literal = true;
            } else if (line == ".fi") {
                literal = false;
            } else if (example && literal && !line.empty()) {
                commands.push_back({"docs/man/" + entry.path().filename().string(),
                                    std::regex_replace(line, std::regex(R"(\\-)"), "-")});
            }
        }
    }
    return commands;
}

// The tests of this program install the build and rewrite its
// install_manifest.txt; a sysop's own installation's manifest is put back
// afterwards, so that its removal still finds what it wrote.
class KeepsTheInstallManifest : public ::testing::Environment {
  public:
    void SetUp() override { saved_ = read_file(path()); }
    void TearDown() override {
        if (saved_) {
            std::ofstream(path(), std::ios::binary | std::ios::trunc) << *saved_;
        } else {
            std::error_code ignored;
            fs::remove(path(), ignored);
        }
    }

  private:
    static std::string path() { return kBuild + "/install_manifest.txt"; }
    std::optional<std::string> saved_;
};
[[maybe_unused]] const auto* const kManifestKept =
    ::testing::AddGlobalTestEnvironment(new KeepsTheInstallManifest);

// A free port of the loopback, for the telnet example's.
int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 2323;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

// How a documented command is checked here.
enum class Way {
    shell,      // run with /bin/sh; its status is what counts
    visit,      // run in a terminal: the realm menu is reached (past any notices), then Q
    steps,      // run in a terminal, typed at as the steps say
    check,      // what it shows is checked (after), or it runs inside the check
    with_above, // runs inside the check of the plan above it
    not_here,   // cannot run on this machine, for the reason given
};

struct Step {
    std::string wait_for;
    std::string send;
};

struct Plan {
    Command command;
    Way way;
    // What runs here (shell, visit, steps) or the reason (not_here): the command
    // with {prefix}, {tmp}, {build} and {port} for this machine's.
    std::string run;
    std::vector<Step> steps = {};
    // Afterwards: what is wrong with what the command left, "" when it did what
    // the documents say.
    std::function<std::string()> after = {};
};

class DocsTest : public ::testing::Test {
  protected:
    std::string with_paths(std::string text) const {
        const std::pair<std::string, std::string> names[] = {{"{prefix}", prefix_},
                                                             {"{tmp}", tmp_.path()},
                                                             {"{build}", kBuild},
                                                             {"{port}", std::to_string(port_)}};
        for (const auto& [name, value] : names) {
            for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
                text.replace(at, name.size(), value);
                at += value.size();
            }
        }
        return text;
    }

    // The installed bin/ first in PATH, as /usr/local/bin is on a board.
    std::vector<std::string> environment() const {
        const char* path = std::getenv("PATH");
        return {"PATH=" + prefix_ + "/bin:" + (path != nullptr ? path : "/usr/bin:/bin"),
                "TERM=ansi", "KELVORA_SEED=1"};
    }

    PtyOptions terminal(const std::string& command) const {
        PtyOptions options;
        options.argv = {"/bin/sh", "-c", with_paths(command)};
        options.env = environment();
        options.cwd = tmp_.path();
        options.utf8 = false;
        return options;
    }

    // Runs one plan; what went wrong, or "".
    std::string carry_out(const Plan& plan) {
        if (plan.way == Way::shell) {
            const ProcessResult result = run_process({"/bin/sh", "-c", with_paths(plan.run)},
                                                     tmp_.path(), environment(), 120s);
            if (result.status != 0) {
                return "status " + std::to_string(result.status.value_or(-1)) + "\n" + result.out +
                       result.err;
            }
        } else if (plan.way == Way::visit || plan.way == Way::steps) {
            PtySession session(terminal(plan.run));
            if (plan.way == Way::visit && !reach_menu(session)) {
                return "no realm menu:\n" + session.screen_text();
            }
            for (const Step& step : plan.steps) {
                if (!session.wait_for(with_paths(step.wait_for), 15s)) {
                    return "never showed \"" + with_paths(step.wait_for) + "\":\n" +
                           session.screen_text();
                }
                session.send(with_paths(step.send));
            }
            const std::optional<int> status =
                plan.way == Way::visit ? quit(session) : session.wait_exit(10s);
            if (status != 0) {
                return "status " + std::to_string(status.value_or(-1)) + "\n" +
                       session.screen_text();
            }
        }
        return plan.after ? plan.after() : "";
    }

    // Waits for the realm menu, answering the notices of new warriors on the way.
    static bool reach_menu(PtySession& visit) {
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < until) {
            visit.pump(50ms);
            const std::string screen = visit.screen_text();
            if (screen.find(kMenuLastLine) != std::string::npos) {
                return true;
            }
            if (screen.find("Press any key to continue") != std::string::npos) {
                visit.send(" ");
                visit.pump(300ms);
            }
        }
        return false;
    }

    static std::string expect_that(bool holds, const std::string& otherwise) {
        return holds ? "" : otherwise;
    }

    // A DOOR32.SYS of a local caller on node 1 in dir; Sir Galahad's player is
    // Gordon Hale.
    void drop_file(const std::string& dir, const std::string& name = "DOOR32.SYS",
                   const std::string& real_name = "Gordon Hale",
                   const std::string& alias = "Galahad") const {
        fs::create_directories(dir);
        std::ofstream(dir + name) << "0\n0\n0\nBBS\n1\n"
                                  << real_name << "\n"
                                  << alias << "\n10\n30\n1\n1\n";
    }

    TempDir tmp_;
    std::string prefix_ = tmp_ / "usr/local";
    int port_ = free_port();
};

TEST_F(DocsTest, EveryLinkLeadsSomewhereInTheSourcesAndInstalled) {
    EXPECT_EQ(broken_links(kSource + "/"), std::vector<std::string>{});
    EXPECT_EQ(missing_man_pages(kSource + "/docs/man"), std::vector<std::string>{});
    const ProcessResult installed = run_process(
        {KELVORA_CMAKE_COMMAND, "--install", kBuild, "--prefix", prefix_}, tmp_.path(), {}, 120s);
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    EXPECT_EQ(broken_links(prefix_ + "/share/doc/kelvora/"), std::vector<std::string>{});
    EXPECT_EQ(missing_man_pages(prefix_ + "/share/man/man1"), std::vector<std::string>{});
}

// Each tool's usage against its man page's synopsis and the README's list.
TEST_F(DocsTest, UsageManPagesAndReadmeNameTheSameSubcommands) {
    // subcommand ("" for none) -> its options
    using Forms = std::map<std::string, std::set<std::string>>;
    static const std::regex option(R"(--[a-z0-9]+)");
    auto forms_of = [](const std::vector<std::string>& lines, const std::string& tool) {
        Forms forms;
        for (const std::string& line : lines) {
            const size_t at = line.find(tool + " ");
            if (at == std::string::npos) {
                continue;
            }
            const std::string rest = line.substr(at + tool.size() + 1);
            std::string sub = rest.substr(0, rest.find(' '));
            if (sub[0] == '-') {
                continue; // a form of its own, such as --help
            }
            if (sub[0] == '[' || sub[0] == '<') {
                sub.clear();
            }
            std::set<std::string>& options = forms[sub];
            for (std::sregex_iterator it(rest.begin(), rest.end(), option), end; it != end; ++it) {
                options.insert(it->str());
            }
        }
        return forms;
    };
    // The synopsis of a man page as usage lines: one per .br, the escapes and
    // the font requests left out.
    auto synopsis_of = [](const std::string& page) {
        std::vector<std::string> lines(1);
        bool inside = false;
        for (std::string line : lines_of(file_text(kSource + "/docs/man/" + page))) {
            if (line.rfind(".SH", 0) == 0) {
                inside = line == ".SH SYNOPSIS";
                continue;
            }
            if (!inside) {
                continue;
            }
            if (line == ".br") {
                lines.emplace_back();
                continue;
            }
            line = std::regex_replace(line, std::regex(R"(^\.[A-Z]+ ?)"), "");
            line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
            lines.back() += (lines.back().empty() ? "" : " ") + line;
        }
        return lines;
    };
    const std::string readme = file_text(kSource + "/README.md");
    for (const char* tool : {"lordhost", "kelvart", "kelvcat", "kelvdoor"}) {
        const ProcessResult usage = run_process({kBuild + "/" + tool}, tmp_.path());
        EXPECT_EQ(usage.status, 2) << tool;
        const Forms program = forms_of(lines_of(usage.out + usage.err), tool);
        const Forms manual = forms_of(synopsis_of(std::string(tool) + ".1"), tool);
        ASSERT_FALSE(program.empty()) << tool << usage.err;
        EXPECT_EQ(manual, program) << tool << "(1) against its usage";
        for (const auto& [sub, options] : program) {
            if (!sub.empty()) {
                EXPECT_TRUE(std::regex_search(readme, std::regex("`" + sub + "[ `\n]")))
                    << "the README's Tools do not name " << tool << " " << sub;
            }
        }
    }
}

// Every command of the documents, in the order it runs here: the installation,
// the host simulator's examples, the sysop's first set-up, the visits the
// board's lines start, and the removal last.
TEST_F(DocsTest, EveryCommandRunsHereOrSaysWhyNot) {
    const std::string door = prefix_ + "/lib/kelvora/";
    const std::string installs = "cmake --install {build} --prefix {prefix}";
    const std::string builds_a_tree =
        "it configures and builds a tree of its own from the sources; ./run test builds "
        "the Release tree this suite runs in the same way";
    const std::vector<Plan> plans = {
        {{"README.md", "./run demo"},
         Way::not_here,
         "installs packages with apt-get and plays in this terminal; its visit is lordhost's "
         "demo, played below (README's second caller) and by DemoTest"},
        {{"README.md", "./run test"},
         Way::not_here,
         "it is the command that runs this test, the whole suite three times"},
        {{"README.md", "cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j"},
         Way::not_here,
         builds_a_tree},
        {{"docs/install.md", "cmake -S . -B build -DCMAKE_BUILD_TYPE=Release"},
         Way::not_here,
         builds_a_tree},
        {{"docs/install.md", "cmake --build build -j"}, Way::not_here, builds_a_tree},
        // As root or not, into a prefix of this test's own.
        {{"README.md", "sudo cmake --install build"}, Way::shell, installs},
        {{"docs/install.md", "sudo cmake --install build"},
         Way::shell,
         installs,
         {},
         [&] {
             for (const char* file : {"lib/kelvora/kelvora", "bin/kelvdoor", "bin/lordhost",
                                      "share/man/man1/lordhost.1", "share/doc/kelvora/README.md"}) {
                 if (!fs::exists(prefix_ + "/" + file)) {
                     return std::string("not installed: ") + file;
                 }
             }
             return std::string();
         }},
        {{"docs/man/lordhost.1", "lordhost make lord/"}, Way::shell, "lordhost make lord/"},
        {{"docs/man/lordhost.1", "lordhost door door/ /usr/local/lib/kelvora/ --lord lord/"},
         Way::shell,
         "lordhost door door/ {prefix}/lib/kelvora/ --lord lord/"},
        {{"docs/man/lordhost.1", "lordhost run lord/ door/ 1"},
         Way::visit,
         "lordhost run lord/ door/ 1",
         {},
         [&] {
             return expect_that(fs::exists(tmp_ / "door/NPC.DAT"),
                                "the first visit made no band of Kelvorans");
         }},
        // The telnet client is typed in a second terminal while serve waits.
        {{"docs/man/lordhost.1", "lordhost serve lord/ door/ 1 --port 2323"},
         Way::check,
         "",
         {},
         [&] {
             PtySession server(terminal("lordhost serve lord/ door/ 1 --port {port}"));
             if (!server.wait_for("Waiting for a caller", 10s)) {
                 return "lordhost serve is not waiting:\n" + server.screen_text();
             }
             PtySession client(terminal("telnet 127.0.0.1 {port}"));
             if (!reach_menu(client)) {
                 return "no realm menu over telnet:\n" + client.screen_text();
             }
             client.send("Q");
             const std::optional<int> served = server.wait_exit(15s);
             return expect_that(served == 0 && server.screen_text().find("kelvora exit code 0") !=
                                                   std::string::npos,
                                "the served visit did not end well:\n" + server.screen_text());
         }},
        {{"docs/man/lordhost.1", "telnet 127.0.0.1 2323"},
         Way::with_above,
         "telnet 127.0.0.1 {port}, while lordhost serve waits"},
        {{"docs/man/lordhost.1", "lordhost show lord/ 0 door/"},
         Way::shell,
         "lordhost show lord/ 0 door/ | grep -q 'Account 0 (Sir Galahad)'"},
        // The first set-up as install.md describes it: LORD's directory (3), the
        // nodes (5), no Kelvorans (6), I, then Q and Y.
        {{"docs/install.md", "cd /usr/local/lib/kelvora && ./kelvora config"},
         Way::steps,
         "cd {prefix}/lib/kelvora && ./kelvora config",
         {{"Quit Configuration", "3"},
          {"Enter the Lord Directory", "{tmp}lord/\r"},
          {"Lord Directory: {tmp}lord/", "5"},
          {"Enter the Total Number of Nodes", "2\r"},
          {"Total Number of Nodes: 2", "6"},
          {"NPCs to be alive at once", "0\r"},
          {"Number of Alive NPCs: 0", "i"},
          {"has been installed!", " "},
          {"Uninstall", "q"},
          {"Save any changes", "y"}}},
        {{"README.md", "/usr/local/lib/kelvora/kelvora * /path/to/lord/"},
         Way::check,
         "",
         {},
         [&] {
             // The documented line with this installation's door and LORD's directory.
             std::string line = "/usr/local/lib/kelvora/kelvora * /path/to/lord/";
             line.replace(line.find("/path/to/lord/"), 14, tmp_.path() + "lord/");
             line.replace(0, 10, prefix_);
             const std::string list = file_text(tmp_ / "lord/3RDPARTY.DAT");
             return expect_that(list.rfind(line + "\n", 0) == 0, "3RDPARTY.DAT holds:\n" + list);
         }},
        {{"README.md", "kelvdoor [--node N] [--alias] <drop-file> <lord-dir>"},
         Way::visit,
         "kelvdoor {tmp}node1/DOOR32.SYS {tmp}lord"},
        {{"docs/boards.md", "kelvdoor [--node N] [--alias] <drop-file> <lord-dir>"},
         Way::visit,
         "kelvdoor --node 2 {tmp}node1/DOOR32.SYS {tmp}lord"},
        // A second visit on a node a live visit holds.
        {{"docs/multinode.md", "Node 1 is in use by Sir Galahad."},
         Way::check,
         "",
         {},
         [&] {
             PtySession first(terminal("kelvdoor {tmp}node1/DOOR32.SYS {tmp}lord"));
             if (!reach_menu(first)) {
                 return "no realm menu:\n" + first.screen_text();
             }
             const ProcessResult second =
                 run_process({door + "kelvora", "1", tmp_ / "lord/"}, tmp_ / "lord", environment());
             const std::optional<int> left = quit(first);
             return expect_that(second.status == 1 &&
                                    second.out.find("Node 1 is in use by Sir Galahad.\n") !=
                                        std::string::npos &&
                                    left == 0,
                                "the second visit said:\n" + second.out + second.err);
         }},
        {{"docs/boards.md", "hjson: doorKelvora: {"},
         Way::not_here,
         "an ENiGMA½ menu entry; there is no ENiGMA½ here"},
        {{"docs/boards.md",
          "exec /usr/local/bin/kelvdoor --node \"$1\" /magicka/node\"$1\"/ /games/lord"},
         Way::visit,
         "set -- 1; exec {prefix}/bin/kelvdoor --node \"$1\" {tmp}magicka/node\"$1\"/ {tmp}lord"},
        {{"docs/boards.md", "ini: [Kelvora]"},
         Way::not_here,
         "Magicka's doors.ini entry; there is no Magicka here"},
        // Its drop file gives Sir Galahad's player as the real name and as the alias.
        {{"docs/man/kelvdoor.1", "/usr/local/bin/kelvdoor /sbbs/node1/ /games/lord/"},
         Way::visit,
         "{prefix}/bin/kelvdoor {tmp}sbbs/node1/ {tmp}lord/"},
        {{"docs/man/kelvdoor.1", "/usr/local/bin/kelvdoor --alias /sbbs/node1/ /games/lord/"},
         Way::visit,
         "{prefix}/bin/kelvdoor --alias {tmp}sbbs/node1/ {tmp}lord/"},
        {{"README.md", "build/lordhost demo --node 2"},
         Way::visit,
         "{build}/lordhost demo --node 2",
         {},
         [&] {
             return expect_that(fs::exists(tmp_ / "demo/door/NPC.DAT"), "the demo made no band");
         }},
        {{"docs/multinode.md",
          "mount -t nfs4 -o actimeo=1,lookupcache=positive server:/bbs/kelvora /bbs/kelvora"},
         Way::not_here,
         "it mounts an NFS server's directory: it needs root and a server"},
        {{"docs/permissions.md", "install -d -o root -g bbs -m 1775 /srv/doors/kelvora"},
         Way::not_here,
         "the board's layout needs root and the board's user and group bbs; BoardUserTest "
         "plays a visit in this layout"},
        {{"docs/permissions.md", "install -m 0555 kelvora /srv/doors/kelvora/"},
         Way::not_here,
         "as the line above"},
        {{"docs/permissions.md", "install -m 0444 KELVANS.ART KELVASC.ART KELVRIP.ART "
                                 "TREASURE.DAT SPECIAL.DAT /srv/doors/kelvora/"},
         Way::not_here,
         "as the line above"},
        {{"docs/permissions.md", "install -m 0444 KELVORA.CFG /srv/doors/kelvora/"},
         Way::not_here,
         "as the line above"},
        {{"docs/permissions.md", "chown -R bbs:bbs /srv/doors/lord"},
         Way::not_here,
         "as the line above"},
        // Last: what the installation wrote goes, what the sysop and the visits
        // made in the door directory stays.
        {{"docs/install.md", "sudo cmake --build build --target uninstall"},
         Way::shell,
         "cmake --build {build} --target uninstall",
         {},
         [&] {
             std::string wrong;
             for (const char* gone :
                  {"lib/kelvora/kelvora", "lib/kelvora/KELVANS.ART", "bin/kelvdoor", "bin/lordhost",
                   "bin/kelvart", "share/man/man1/kelvora.1", "share/doc/kelvora"}) {
                 if (fs::exists(fs::symlink_status(prefix_ + "/" + gone))) {
                     wrong += std::string("left: ") + gone + "\n";
                 }
             }
             for (const char* kept :
                  {"KELVORA.CFG", "KELV001.LOG", "KELV002.LOG", "PLAYERS.INV", "CURRENT.DAY"}) {
                 if (!fs::exists(door + kept)) {
                     wrong += std::string("removed: ") + kept + "\n";
                 }
             }
             return wrong;
         }},
    };

    std::set<Command> planned;
    for (const Plan& plan : plans) {
        planned.insert(plan.command);
    }
    std::set<Command> documented;
    for (const Command& command : documented_commands()) {
        documented.insert(command);
        EXPECT_EQ(planned.count(command), 1u)
            << command.document << " gives a command this test has no plan for: " << command.text;
    }
    for (const Command& command : planned) {
        EXPECT_EQ(documented.count(command), 1u)
            << "no longer in " << command.document << ": " << command.text;
    }
    ASSERT_FALSE(HasFailure());

    drop_file(tmp_ / "node1/");
    drop_file(tmp_ / "sbbs/node1/", "DOOR32.SYS", "Gordon Hale", "Gordon Hale");
    drop_file(tmp_ / "magicka/node1/", "door32.sys");
    for (const Plan& plan : plans) {
        if (plan.way == Way::not_here || plan.way == Way::with_above) {
            std::printf("%s: %s: %s\n  (%s)\n",
                        plan.way == Way::not_here ? "not run here" : "run with the line above",
                        plan.command.document.c_str(), plan.command.text.c_str(), plan.run.c_str());
            continue;
        }
        const std::string wrong = carry_out(plan);
        EXPECT_EQ(wrong, "") << plan.command.document << ": " << plan.command.text;
        if (!wrong.empty() && plan.command.text.find("install build") != std::string::npos) {
            return; // nothing after the installation can run without it
        }
    }
}

} // namespace
} // namespace kelvora::e2e
