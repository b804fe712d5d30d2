// Runs the process console through a script given as arguments, one
// operation per argument, for tests on a real or pseudo terminal:
//
//   print:TEXT  line:TEXT  int:N  total:X  tab:N  result:NAME|STATUS
//   clearline  clearscreen  beep  answer  pause  key  lines:N  sleep:MS
//
// TEXT may hold \r \n \a \t \e \xHH and \\. Answers, and the mode and width
// at the start, are appended to the file named by QN_DRIVER_LOG (not to the
// screen). A failure is reported as "failure <number> in <operation>: <reason>"
// and ends the driver with status 255.

#include <time.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "console/Console.h"
#include "platform/RunFailure.h"

namespace {

std::string unescape(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            bytes += text[i];
            continue;
        }
        char c = text[++i];
        switch (c) {
        case 'r':
            bytes += '\r';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 'a':
            bytes += '\a';
            break;
        case 't':
            bytes += '\t';
            break;
        case 'e':
            bytes += '\x1b';
            break;
        case 'x':
            bytes += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
            break;
        default:
            bytes += std::string{'\\', c};  // not an escape: kept as it is
        }
    }
    return bytes;
}

void log(const std::string& line) {
    const char* path = std::getenv("QN_DRIVER_LOG");
    if (path == nullptr) return;
    std::ofstream(path, std::ios::app) << line << '\n';
}

void sleepMs(long ms) {
    timespec left{ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&left, &left) != 0) {
    }
}

void runStep(qn::Console& console, std::string_view step) {
    std::size_t colon = step.find(':');
    std::string_view name = step.substr(0, colon);
    std::string arg = colon == std::string_view::npos ? std::string() : unescape(step.substr(colon + 1));
    if (name == "print") {
        console.print(arg);
    } else if (name == "line") {
        console.printLine(arg);
    } else if (name == "int") {
        console.printInteger(std::stoll(arg));
    } else if (name == "total") {
        console.printTotal(std::stof(arg));
    } else if (name == "tab") {
        console.tabTo(std::stoi(arg));
    } else if (name == "result") {
        std::size_t bar = arg.find('|');
        console.writeResultLine(arg.substr(0, bar), arg.substr(bar + 1));
    } else if (name == "clearline") {
        console.clearLine();
    } else if (name == "clearscreen") {
        console.clearScreen();
    } else if (name == "beep") {
        console.beep();
    } else if (name == "answer") {
        log("answer " + console.readAnswer());
    } else if (name == "pause") {
        console.waitAnyKey();
    } else if (name == "key") {
        console.waitForKey();
    } else if (name == "lines") {
        for (int i = 1; i <= std::stoi(arg); ++i) console.printLine("line " + std::to_string(i));
    } else if (name == "sleep") {
        console.flush();
        sleepMs(std::stol(arg));
    } else {
        console.printLine("unknown step " + std::string(step));
    }
}

}  // namespace

int main(int argc, char** argv) {
    auto console = qn::openProcessConsole();
    log(std::string("mode ") + (console->mode() == qn::OutputMode::Screen ? "screen" : "stream") + " width " +
        std::to_string(console->width()));
    try {
        for (int i = 1; i < argc; ++i) runStep(*console, argv[i]);
    } catch (const qn::RunFailure& failure) {
        console->printLine();
        console->printLine("failure " + std::to_string(failure.error) + " in " + failure.operation + ": " +
                           failure.reason);
        return 255;
    }
    return 0;
}
