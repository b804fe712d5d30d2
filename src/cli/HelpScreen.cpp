/*
 * Holds the help text as constant pages and gives it out in two forms: printed on the console with
 * a pause between pages, or as plain lines for callers that write them elsewhere. Both forms build
 * their lines with lineText, so indents and wording agree. The banner shown by the header and at
 * each page break comes from here too. showHelp prints its first page without clearing, so run
 * shows the header before calling it.
 */
#include "cli/HelpScreen.h"

#include <array>
#include <cstddef>
#include <span>

#include "cli/Options.h"
#include "console/Console.h"

namespace qn {

namespace {

// The indents are kept as counts so that no line can gain a stray blank.
struct HelpLine {
    // Must not be negative, since lineText casts it to an unsigned size.
    int leadingBlanks;
    std::string_view text;
};

// The count must match the entries: one too many does not compile, and a missing one becomes an
// extra blank line. The empty entries at the end are printed as well.
constexpr std::array<HelpLine, 17> HelpPage1{{
    {0, "Command syntax:  Quarn  [filespec1]...<filespec20>  <seperator>  <options>"},
    {0, ""},
    {0, ""},
    {0, "where:  filespec1  =  required filespec of file(s) to erase.  can include"},
    {22, "drive and path if files aren't in current drive/path."},
    {5, "...filespec20 =  up to twenty total filespecs may be specified on one"},
    {22, "command line, ie: *.BAT  *.BAK, etc. in one pass."},
    {22, "filespecs must be seperated by at least one space."},
    {8, "seperator  =  left parenthesis or the forward slash.  the seperator"},
    {22, "distinguishes the filespec's from the options (if any)"},
    {8, "options    =  not required, but if specified, must follow one of the"},
    {22, "seperators.  any filespec's after it are ignored."},
    {22, "options may be abbreviated to first 3 characters of the"},
    {22, "option name.  available options are listed on next page."},
    {0, ""},
    {0, ""},
    {0, ""},
}};

// The first three letters of each option word have to match a key in Options.cpp, as QUEry does
// with "QUE". The asterisks repeat the starting values in RunOptions and must change with them.
constexpr std::array<HelpLine, 17> HelpPage2{{
    {0, "default options are followed by an asterick on the list below:"},
    {0, ""},
    {0, "options: QUEry      * = ask if ok to erase file(s) before erasing."},
    {9, "NOQuery      = dont ask if ok to erase files, just do it."},
    {24, "(default if no wildcard in filespec being processed)"},
    {9, "TYPe       * = display results of the procedure."},
    {9, "NOType       = don't display as files are erased."},
    {9, "ERAse      * = erase the files specifed."},
    {9, "NOErase      = don't erase files, but act as if you did."},
    {9, "SECure       = over-write file before erasing to prevent unerase"},
    {24, "programs from recovering the data."},
    {9, "NOSecure   * = just erase the files, dont fill first."},
    {9, "VERify       = make sure file is gone after we erase it."},
    {9, "NOVerify   * = don't check if file wasn't erased for some reason."},
    {9, "RMDir        = if *.* specified, erase sub-directory also."},
    {9, "HELp or ?    = display this information."},
    {0, ""},
}};

constexpr std::array<HelpLine, 3> HelpPage3{{
    {8, "note: the VERify option and SECure option will take longer to"},
    {14, "erase file(s) because more disk access is required."},
    {0, ""},
}};

// Spans let pages of 17 and 3 lines share one table. They point into the arrays above, which last
// for the whole program.
constexpr std::array<std::span<const HelpLine>, 3> HelpPages{{HelpPage1, HelpPage2, HelpPage3}};

std::string lineText(const HelpLine& line) {
    std::string text(static_cast<std::size_t>(line.leadingBlanks), ' ');
    text += line.text;
    return text;
}

void printPage(Console& console, std::span<const HelpLine> page) {
    for (const HelpLine& line : page) console.printLine(lineText(line));
}

// The banner's clear also takes the pause text away.
void pageBreak(Console& console) {
    // The wait has to come first, because showBanner clears the page the user is still reading.
    console.waitAnyKey();
    showBanner(console);
    console.printLine();
    console.printLine();
}

}  // namespace

std::string bannerTitle() { return "Quarn  v" + std::string(VersionText); }

void showBanner(Console& console) {
    console.clearScreen();
    console.printLine();
    console.printLine(bannerTitle());
    console.printLine();
}

void showHeader(const RunOptions& options, Console& console) {
    showBanner(console);
    // With help on, the options line is left out. Otherwise printOptionsLine leaves its line open,
    // and the first printLine below ends it.
    if (!options.help) {
        console.printLine();
        printOptionsLine(options, console);
    }
    console.printLine();
    console.printLine();
}

void showHelp(Console& console) {
    for (std::size_t page = 0; page < HelpPages.size(); ++page) {
        // Breaking before each page but the first gives two pauses for three pages and none after
        // the last.
        if (page > 0) pageBreak(console);
        printPage(console, HelpPages[page]);
    }
}

std::vector<std::vector<std::string>> helpPageLines() {
    std::vector<std::vector<std::string>> pages;
    for (std::span<const HelpLine> page : HelpPages) {
        // This reference holds only until the next emplace_back, so it must not be kept beyond one
        // pass of the loop.
        std::vector<std::string>& lines = pages.emplace_back();
        for (const HelpLine& line : page) lines.push_back(lineText(line));
    }
    return pages;
}

// The page borders vanish here: 17, 17 and 3 lines become 37 in a row, with lineEnd after each
// one, the last included.
std::string helpPagesText(std::string_view lineEnd) {
    std::string text;
    for (const std::vector<std::string>& page : helpPageLines()) {
        for (const std::string& line : page) {
            text += line;
            text += lineEnd;
        }
    }
    return text;
}

}  // namespace qn
