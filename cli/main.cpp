// tervanil-cli: converts the SGF records of a folder into pages, headless.

#include "tervanil/charsets.h"
#include "tervanil/conversion_run.h"
#include "tervanil/exceptions.h"
#include "tervanil/run_index.h"
#include "tervanil/site.h"
#include "tervanil/temporary_files.h"

#include "terminal_text.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <unistd.h>

namespace {

// Exit statuses: 1 when a run fails, or when a run would have ended with 0 but its output was
// lost, and 2 for every mistake in the command line, including a folder that cannot be entered.
constexpr int exitRunFailed = 1;
constexpr int exitUsage = 2;

// Serves as the whole usage line of the help, through HelpFormatter::make_usage.
const char* const synopsis =
    "tervanil-cli [-C DIR] [--applet orbanel|quillamy] [--language english|japanese]\n"
    "  [--width TEXT] [--height TEXT] [--codebase TEXT] [--bgcolor TEXT]\n"
    "  [--clickable|--no-clickable] [--freeclick|--no-freeclick] [--next black|white]\n"
    "  [--askstyle|--no-askstyle] [--advancemoves|--no-advancemoves] [--number|--no-number]\n"
    "  [--startupnumber TEXT] [--startupmoves TEXT] [--startupmessage TEXT]\n"
    "  [--codepage shift-jis|single-byte] [--fallback none|diagram|viewer]\n"
    "  [--index] [--site OUT] [--verbose] [--quiet] [--help] [--version] [DIR]";

// Every error and warning goes through here: stderr, prefixed with the program's name, with
// control bytes escaped. --quiet does not silence it.
void printError(const std::string& text) {
    std::cerr << "tervanil-cli: " << shownOnTerminal(text) << '\n';
}

// What the user typed, before the applet's profile fills in the rest.
struct CommandLine {
    // -C and the operand are kept apart, so that main can refuse a folder given both ways.
    std::optional<std::string> folder;     // -C DIR
    std::optional<std::string> folderLast; // DIR, the last argument
    // The choices stay as text until applyChoices maps them to the library's enums, and their
    // initial values are what the help shows as defaults.
    std::string applet = "orbanel";
    std::string language = "english";
    std::string next = "black";
    std::string fallback = "none";
    // Left empty when not typed, so that applyChoices can tell "not given" from a given empty text
    // and fall back to the applet's profile or the system code page.
    std::optional<std::string> width, height, codebase, codePage;
    std::optional<std::string> site;
    bool index = false;
    bool verbose = false;
    bool quiet = false;
    // The parser writes the background colour, the flags and the startup texts straight into these
    // options, and applyChoices fills in the rest.
    tervanil::ConversionOptions options;
};

// The help lists each option with the values it takes and its real default,
// in the plain words of the synopsis rather than the parser's notation.
class HelpFormatter : public CLI::Formatter {
  public:
    // Ignores the parser's own usage line, so the help starts with the hand-written synopsis.
    std::string make_usage(const CLI::App*, std::string) const override {
        return std::string("Usage: ") + synopsis + "\n";
    }
    // An operand shows its own name, such as DIR, and an option shows its short and long names,
    // each with its dashes, joined by ", ".
    std::string make_option_name(const CLI::Option* option, bool) const override {
        if (option->get_positional())
            return option->get_name();
        std::string names;
        for (const std::string& name : option->get_snames())
            names += (names.empty() ? "-" : ", -") + name;
        for (const std::string& name : option->get_lnames())
            names += (names.empty() ? "--" : ", --") + name;
        return names;
    }
    std::string make_option_opts(const CLI::Option* option) const override {
        // The text set by option_text, such as "DIR", follows the name after a space, and options
        // without one, such as the flags, show only their names.
        return option->get_option_text().empty() ? "" : " " + option->get_option_text();
    }
};

std::string onOff(bool on) {
    // Called while the options are defined, before parsing, so the field still holds its default.
    return on ? " (default: on)" : " (default: off)";
}

// A choice among `names`, taken in any case.
CLI::Option* addChoice(CLI::App& app, const std::string& name, std::string& value,
                       const std::vector<std::string>& names, const std::string& description) {
    // For example, {"none", "diagram", "viewer"} is shown as "none|diagram|viewer".
    std::string shown;
    for (const std::string& choice : names)
        shown += (shown.empty() ? "" : "|") + choice;
    // Used as a transform, IsMember replaces a match found regardless of case with the listed
    // spelling, so applyChoices can compare exactly. The empty description keeps the parser's own
    // notation out of the help.
    return app.add_option(name, value, description + " (default: " + value + ")")
        ->transform(CLI::IsMember(names, CLI::ignore_case).description(""))
        ->option_text(shown);
}

// Must run before withEmptyValuesSplit, which looks the options up in `app` to tell which
// arguments take values.
void defineOptions(CLI::App& app, CommandLine& line) {
    tervanil::ConversionOptions& o = line.options;
    // Given twice, an option takes its last value.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // The operand DIR below means the same, and main refuses the two together.
    app.add_option("-C", line.folder,
                   "Convert the records of DIR, as if run inside it (default: the current folder)")
        ->option_text("DIR");
    app.add_option("DIR", line.folderLast, "The same as -C DIR");
    addChoice(app, "--applet", line.applet, {"orbanel", "quillamy"}, "The viewer the pages embed");
    addChoice(app, "--language", line.language, {"english", "japanese"},
              "Language of the quillamy viewer");
    app.add_option("--width", line.width, "Width of the viewer (default: the applet's)")
        ->option_text("TEXT");
    app.add_option("--height", line.height, "Height of the viewer (default: the applet's)")
        ->option_text("TEXT");
    app.add_option("--codebase", line.codebase, "Codebase of the viewer (default: the applet's)")
        ->option_text("TEXT");
    app.add_option("--bgcolor", o.backgroundColour,
                   "Background colour of the page (default: " + o.backgroundColour + ")")
        ->option_text("TEXT");
    // The "!" marks --no-clickable as the negated form, which sets the field to false.
    app.add_flag("--clickable,!--no-clickable", o.clickable,
                 "Allow trial moves (quillamy)" + onOff(o.clickable));
    app.add_flag("--freeclick,!--no-freeclick", o.freeclick,
                 "Free trial moves (quillamy)" + onOff(o.freeclick));
    addChoice(app, "--next", line.next, {"black", "white"},
              "Side to move when a record has no moves (quillamy)");
    app.add_flag("--askstyle,!--no-askstyle", o.askstyle,
                 "Problem style (quillamy)" + onOff(o.askstyle));
    app.add_flag("--advancemoves,!--no-advancemoves", o.advancemoves,
                 "Show the final position" + onOff(o.advancemoves));
    app.add_flag("--number,!--no-number", o.number, "Show move numbers" + onOff(o.number));
    app.add_option("--startupnumber", o.startupNumber,
                   "Number of the first move (default: " + o.startupNumber + ")")
        ->option_text("TEXT");
    app.add_option("--startupmoves", o.startupMoves,
                   "Moves played in advance (default: " + o.startupMoves + ")")
        ->option_text("TEXT");
    app.add_option("--startupmessage", o.startupMessage, "First message shown (default: none)")
        ->option_text("TEXT");
    // Not made with addChoice, because the value stays optional: when the option is absent,
    // applyChoices takes the locale's code page.
    app.add_option("--codepage", line.codePage,
                   "Code page of records that name none (default: the locale's)")
        ->transform(CLI::IsMember({"shift-jis", "single-byte"}, CLI::ignore_case).description(""))
        ->option_text("shift-jis|single-byte");
    addChoice(app, "--fallback", line.fallback, {"none", "diagram", "viewer"},
              "What a page shows where no applet runs");
    app.add_flag("--index", line.index, "Also write index.htm, a table of the pages written");
    // A relative OUT is made absolute in main, before the change of folder.
    app.add_option("--site", line.site,
                   "Write a site of every record below the folder into OUT (fallback: viewer)")
        ->option_text("OUT");
    app.add_flag("--verbose", line.verbose, "Name each page written, and warn of odd records");
    app.add_flag("--quiet", line.quiet, "Print nothing on success");
    // These throw CallForHelp and CallForVersion from parse, and main turns them into an exit.
    app.set_help_flag("--help", "Print this help and exit");
    app.set_version_flag("--version", std::string("tervanil-cli ") + TERVANIL_VERSION,
                         "Print the version and exit");
}

// Whether `option` takes a value: a flag takes none.
bool takesValue(const CLI::Option* option) {
    // An unknown name gives nullptr and counts as taking no value, so it is left for the parser to
    // reject.
    return option != nullptr && !option->get_positional() && option->get_items_expected_max() > 0;
}

// "--name=" gives an option the empty value. The parser cannot tell an empty
// value after "=" from none and takes the next argument instead, so such an
// option is handed over as "--name" and an empty argument, which it takes as
// its value. Which arguments are options is found as the parser finds it: an
// option with a value given apart takes the next argument whatever that is, a
// flag takes none, and after "--" every argument is an operand.
std::vector<std::string> withEmptyValuesSplit(const CLI::App& app, int argc, char** argv) {
    // The first argument, the program's name, is never copied.
    std::vector<std::string> out;
    bool operandsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        out.push_back(argument);
        // Once past "--", or for an argument without a leading dash, nothing is examined.
        if (operandsOnly || !argument.starts_with("-"))
            continue;
        if (argument == "--") {
            operandsOnly = true;
        } else if (argument.starts_with("--") && argument.find('=') == argument.size() - 1 &&
                   takesValue(app.get_option_no_throw(argument.substr(0, argument.size() - 1)))) {
            // For example, "--width=" becomes "--width" followed by "".
            out.back().pop_back();
            out.emplace_back();
        } else if (takesValue(app.get_option_no_throw(argument)) && i + 1 < argc) {
            // The value is copied without being looked at, so a value such as "--" or "-x" is not
            // taken for an option.
            out.emplace_back(argv[++i]);
        }
    }
    // The parser reads the list from its back.
    std::reverse(out.begin(), out.end());
    return out;
}

// Fills in what the choices and the applet's profile decide.
void applyChoices(CommandLine& line) {
    using namespace tervanil;
    ConversionOptions& o = line.options;
    // Any text other than "quillamy" means Orbanel, which is sound because the transform admits
    // only the two listed names.
    o.applet = line.applet == "quillamy" ? Applet::Quillamy : Applet::Orbanel;
    const Language language = line.language == "japanese" ? Language::Japanese : Language::English;
    const AppletProfile profile = appletProfile(o.applet, language);
    // A typed value wins even when it is empty: "--width=" gives an empty width, not the
    // profile's.
    o.width = line.width.value_or(profile.width);
    o.height = line.height.value_or(profile.height);
    o.codebase = line.codebase.value_or(profile.codebase);
    // The applet's class always comes from the profile and cannot be typed.
    o.appletClass = profile.appletClass;
    o.nextWhite = line.next == "white";
    o.fallback = line.fallback == "diagram"  ? Fallback::Diagram
                 : line.fallback == "viewer" ? Fallback::Viewer
                                             : Fallback::None;
    // The transform has already reduced the value to "shift-jis" or "single-byte".
    if (line.codePage)
        o.codePage = *line.codePage == "shift-jis" ? CodePage::ShiftJis : CodePage::SingleByte;
    else
        o.codePage = systemCodePage();
}

// Lines for stdout; the first failure to write them is remembered for the
// exit, as a tool whose output is lost must not claim success.
class Output {
  public:
    // With `quiet`, say writes nothing, so no write error can be noted, though finish still
    // flushes and checks.
    explicit Output(bool quiet) : m_quiet(quiet) {}
    void say(const std::string& line) {
        if (m_quiet)
            return;
        std::cout << shownOnTerminal(line) << '\n';
        std::cout.flush();
        // A failed stream need not set errno, so EIO stands in when it is 0. Only the first
        // failure is kept.
        if (!std::cout && m_error == 0)
            m_error = errno != 0 ? errno : EIO;
    }
    // Exit status after everything else was said: 1 with a message when some
    // output was lost.
    int finish(int status) {
        // Flushing again here also catches the loss of text written without say, such as the help
        // or version text printed by app.exit.
        std::cout.flush();
        if (!std::cout && m_error == 0)
            m_error = errno != 0 ? errno : EIO;
        if (m_error == 0)
            return status;
        printError(std::string("standard output: ") + std::strerror(m_error));
        // A lost output turns success into 1, and an existing failure status is kept: 0 becomes 1,
        // while 2 stays 2.
        return status == 0 ? exitRunFailed : status;
    }

  private:
    bool m_quiet;
    int m_error = 0;
};

// What --verbose tells of a page beyond its name: a collection's games, and
// warnings of how its record was read.
void sayPageNotes(const tervanil::PageReport& report, Output& output) {
    // Called only when --verbose is given. Notes go to stdout through say, while warnings go to
    // stderr and show even with --quiet.
    if (report.games > 1)
        output.say(report.sourceName + ": a collection of " + std::to_string(report.games) +
                   " games; the page's board shows the first");
    if (report.embeddedAsLoaded)
        printError("warning: " + report.sourceName + ": no game tree found; embedded as loaded");
    if (report.cutAtNul)
        printError("warning: " + report.sourceName + ": cut at a NUL byte");
    // An empty name means detection found nothing, and a guess of UTF-8 gives no warning at all.
    if (report.foundCharset && report.foundCharset->empty())
        printError("warning: " + report.sourceName +
                   ": names no character set, and none could be told from its bytes; "
                   "its texts are shown as UTF-8, with U+FFFD for the rest");
    else if (report.foundCharset && *report.foundCharset != "UTF-8")
        printError("warning: " + report.sourceName +
                   ": names no character set; guessed from its bytes: " + *report.foundCharset);
    if (report.readInNamedCodePage)
        printError("warning: " + report.sourceName + ": read in " + report.namedCharset +
                   " as its CA names, not in the system's " + tervanil::systemCharset());
}

// A typed text that goes in with "?" in place of what it cannot carry is
// named once.
struct TypedTextOption {
    const char* name;
    // Points into the CommandLine's options, which must outlive the reporter.
    const std::string* text;
    bool warned = false;
};

class RunReporter : public tervanil::RunObserver {
  public:
    RunReporter(const CommandLine& line, Output& output) : m_line(line), m_output(output) {
        const tervanil::ConversionOptions& o = line.options;
        // The startup moves and number are checked together, and only when either one differs from
        // its default of "0" or "1".
        if (o.startupMoves != "0" || o.startupNumber != "1") {
            m_typed.push_back({"--startupmoves", &o.startupMoves});
            m_typed.push_back({"--startupnumber", &o.startupNumber});
        }
        if (!o.startupMessage.empty())
            m_typed.push_back({"--startupmessage", &o.startupMessage});
        for (TypedTextOption& typed : m_typed)
            if (tervanil::transcoded(*typed.text, {}, {}).invalid)
                warn(typed, "bytes not valid in the system's character set (" +
                                tervanil::systemCharset() + ") go in as \"?\"");
    }

    void pageWritten(const tervanil::PageReport& report) override {
        // The path is shown relative to the folder the run works in, which after -C is DIR.
        const std::string shown =
            "./" + tervanil::outputFolderName(m_line.options.applet) + "/" + report.pageName;
        if (m_line.verbose) {
            m_output.say(report.sourceName + " -> " + shown);
            sayPageNotes(report, m_output);
        }
        // Pages embedded as loaded are not checked against a record character set.
        if (!report.embeddedAsLoaded) {
            const std::string charset = tervanil::recordCharset(report.namedCharset, report.readIn);
            // Each text is warned of at most once in the whole run, and the warning names the
            // first record whose character set cannot hold it.
            for (TypedTextOption& typed : m_typed)
                if (!typed.warned && tervanil::transcoded(*typed.text, {}, charset).unconvertible)
                    warn(typed, "characters that " + charset + " cannot hold go in as \"?\" (" +
                                    report.sourceName + ")");
        }
        // Reports are kept only for the index, which is written after the run.
        if (m_line.index) {
            m_pages.push_back(report);
            // The index shows no comment: no need to hold one per record.
            if (m_pages.back().card)
                m_pages.back().card->rootComment.clear();
        }
    }

    /// The pages in the order of the sources (the run goes last first).
    std::vector<tervanil::PageReport> pagesInOrder() {
        // Moves the pages out, so a second call would give nothing.
        std::reverse(m_pages.begin(), m_pages.end());
        return std::move(m_pages);
    }

  private:
    // A second warning for the same option is dropped.
    void warn(TypedTextOption& typed, const std::string& what) {
        if (typed.warned)
            return;
        typed.warned = true;
        printError(std::string(typed.name) + ": " + what);
    }

    // Held by reference: the CommandLine and the Output must outlive the reporter.
    const CommandLine& m_line;
    Output& m_output;
    std::vector<TypedTextOption> m_typed;
    std::vector<tervanil::PageReport> m_pages;
};

// A run ended by SIGINT or SIGTERM leaves no temporary file, and its parent
// still sees it ended by that signal.
extern "C" void endBySignal(int signal) {
    // Temporary files go first. The handler is then replaced by the default action and the signal
    // is unblocked, since it stays blocked while its handler runs. Raising it again ends the
    // process by that signal.
    tervanil::removeTemporaryFiles();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t unblocked;
    ::sigemptyset(&unblocked);
    ::sigaddset(&unblocked, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    ::raise(signal);
}

void handleEndingSignals() {
    // Installed only once the sources are scanned, just before files start to be written.
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction current {};
        // A signal ignored from the start (a background job) stays ignored.
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = endBySignal;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

void printFailure(const tervanil::Exception& failure) {
    // The message gets no program-name prefix and ends with a full stop. A second line gives the
    // file and the system's reason, when an error number was recorded.
    std::cerr << shownOnTerminal(failure.message()) << ".\n";
    if (failure.error() != 0)
        printError(failure.fileName() + ": " + failure.reason());
}

// Pages done of the total, on one line of stderr rewritten in place, a few
// times a second at most.
class Progress {
  public:
    explicit Progress(bool shown) : m_shown(shown) {}
    void show(size_t done, size_t total) {
        if (!m_shown)
            return;
        const auto now = std::chrono::steady_clock::now();
        // At most one redraw per 100 ms, except the last one (done equal to total), so the final
        // count is always drawn. m_last starts at the clock's epoch, so the first call draws.
        if (done < total && now - m_last < std::chrono::milliseconds(100))
            return;
        m_last = now;
        // "\r" returns to the start of the line and "\033[K" erases to its end, so a shorter text
        // leaves no stale digits.
        std::cerr << "\r\033[K" << done << " of " << total << " pages" << std::flush;
        m_onLine = true;
    }
    /// Clears the line, so that other output starts at its left.
    void clear() {
        // Erases only when a progress line is there, so plain output is never touched.
        if (m_onLine)
            std::cerr << "\r\033[K" << std::flush;
        m_onLine = false;
    }

  private:
    bool m_shown;
    bool m_onLine = false;
    std::chrono::steady_clock::time_point m_last{};
};

class SiteReporter : public tervanil::SiteObserver {
  public:
    SiteReporter(const CommandLine& line, Output& output, const std::string& outputFolder)
        : m_line(line), m_output(output), m_outputFolder(outputFolder),
          m_progress(!line.quiet && ::isatty(STDERR_FILENO) == 1) {}
    // The reporter lives inside runSite's try block, so an exception clears the line before
    // printFailure writes below it.
    ~SiteReporter() override { m_progress.clear(); }

    void pageDone(const tervanil::PageReport& report, bool written, size_t done,
                  size_t total) override {
        if (m_line.verbose) {
            // The progress line is cleared first, so the page's line starts at the left edge, and
            // it is drawn again below.
            m_progress.clear();
            m_output.say(report.sourceName + " -> " + m_outputFolder + "/" + report.pageName +
                         (written ? "" : " (unchanged)"));
            sayPageNotes(report, m_output);
        }
        m_progress.show(done, total);
    }
    void fileRemoved(const std::string& path) override {
        if (!m_line.verbose)
            return;
        m_progress.clear();
        m_output.say("removed " + m_outputFolder + "/" + path);
    }

  private:
    const CommandLine& m_line;
    Output& m_output;
    std::string m_outputFolder;
    Progress m_progress;
};

// --site: every record below the folder, into OUT.
int runSite(const CommandLine& line, Output& output, const std::string& outputFolder) {
    // OUT is handed to the scan along with the folder.
    const tervanil::SiteSources sources = tervanil::scanSiteSources(".", outputFolder);
    // Such links are skipped with a warning, and the run goes on.
    for (const std::string& link : sources.linksOutside)
        printError("warning: " + link + ": a link to a file outside the folder; passed over");
    output.say(tervanil::sourceCountText(sources.records.size()));
    handleEndingSignals();
    try {
        SiteReporter reporter(line, output, outputFolder);
        tervanil::RunSite(".", sources, outputFolder, line.options, &reporter);
    } catch (const tervanil::Exception& e) {
        printFailure(e);
        // Output loss is checked even on failure, but the status stays 1.
        return output.finish(exitRunFailed);
    }
    if (line.verbose)
        output.say("index -> " + outputFolder + "/" + tervanil::indexPageName);
    output.say("Tervanil OK");
    return output.finish(0);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Turns the SGF records (*.sgf) of a folder into web pages that embed a game "
                 "viewer, written to TervanilOB/ or TervanilQM/ below it."};
    app.name("tervanil-cli");
    auto formatter = std::make_shared<HelpFormatter>();
    formatter->column_width(36);
    app.formatter(formatter);
    CommandLine line;
    defineOptions(app, line);
    try {
        // The rewritten list, reversed, goes in place of argc and argv, so "--name=" reaches the
        // option as an empty value.
        app.parse(withEmptyValuesSplit(app, argc, argv));
    } catch (const CLI::CallForHelp& e) {
        // app.exit prints the help or version to stdout and gives its status, which finish turns
        // into 1 if that text was lost.
        return Output(false).finish(app.exit(e));
    } catch (const CLI::CallForVersion& e) {
        return Output(false).finish(app.exit(e));
    } catch (const CLI::ParseError& e) {
        // Any other parse error, such as an unknown option or a value not among the choices, gives
        // status 2.
        printError(e.what());
        std::cerr << "Run with --help for more information.\n";
        return exitUsage;
    }
    if (line.folder && line.folderLast) {
        printError("-C " + *line.folder + " and " + *line.folderLast +
                   ": the folder is given twice; give -C DIR or DIR");
        std::cerr << "Run with --help for more information.\n";
        return exitUsage;
    }
    // "--site=" gives an empty name here, which is refused.
    if (line.site && line.site->empty()) {
        printError("--site: the output folder's name is empty");
        std::cerr << "Run with --help for more information.\n";
        return exitUsage;
    }
    // OUT is where the command was given, whatever folder the run works in.
    if (line.site && line.site->front() != '/' && (line.folder || line.folderLast)) {
        std::error_code error;
        line.site = (std::filesystem::current_path(error) / *line.site).lexically_normal().native();
    }
    // -C is a change of folder, so that the run sees exactly what it sees
    // inside DIR: paths stay short however deep DIR lies.
    const std::optional<std::string>& folderGiven = line.folder ? line.folder : line.folderLast;
    // The change of folder comes after every check of the command line and before applyChoices and
    // all scanning.
    if (folderGiven && ::chdir(folderGiven->c_str()) != 0) {
        // The "-C " prefix is shown only when -C was used, so the message repeats the folder as it
        // was typed.
        printError((line.folder ? "-C " : "") + *folderGiven + ": " + std::strerror(errno));
        std::cerr << "Run with --help for more information.\n";
        return exitUsage;
    }
    applyChoices(line);
    // app.count tells whether --fallback was typed at all, so a typed "--fallback none" is kept
    // with --site.
    if (line.site && app.count("--fallback") == 0)
        line.options.fallback = tervanil::Fallback::Viewer;

    // Made only now, so the usage errors above print regardless of --quiet.
    Output output(line.quiet);
    if (line.site)
        return runSite(line, output, *line.site);
    const std::string folder = ".";
    const std::vector<std::string> sources = tervanil::ScanSources(folder);
    output.say(tervanil::sourceCountText(sources.size()));
    // With no records, the count is still said and the run ends with 0, without writing any page.
    if (sources.empty())
        return output.finish(0);
    // Only a warning: the index written after the run replaces that record's page.
    if (line.index)
        for (const std::string& source : sources)
            if (tervanil::pageName(source) == tervanil::indexPageName)
                printError("--index: index.htm takes the place of the page of " + source);
    handleEndingSignals();
    try {
        RunReporter reporter(line, output);
        tervanil::RunConversion(folder, sources, line.options, &reporter,
                                line.index || line.verbose);
        if (line.index) {
            // Written only after every page, in the order of the sources, and a failure here is
            // caught like a failed run.
            tervanil::writeIndexPage(tervanil::outputFolderName(line.options.applet),
                                     reporter.pagesInOrder());
            if (line.verbose)
                output.say("index -> ./" + tervanil::outputFolderName(line.options.applet) + "/" +
                           tervanil::indexPageName);
        }
    } catch (const tervanil::Exception& e) {
        printFailure(e);
        return output.finish(exitRunFailed);
    }
    output.say("Tervanil OK");
    return output.finish(0);
}
