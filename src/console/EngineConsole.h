#pragma once
// The Console: the output engine and the key reader behind the interface.

#include <memory>
#include <string>

#include "console/ConsoleSetup.h"
#include "console/KeyReader.h"
#include "console/OutputEngine.h"
#include "console/Progress.h"

namespace qn {

class EngineConsole final : public Console {
public:
    explicit EngineConsole(ConsoleParts parts);
    ~EngineConsole() override;

    OutputMode mode() const override { return engine_.mode(); }
    int width() const override { return engine_.width(); }

    void print(std::string_view text) override;
    void printLine(std::string_view text) override;
    void printInteger(std::int64_t n) override;
    void printTotal(float value) override;
    void tabTo(int column) override;
    void clearLine() override;
    void clearScreen() override;
    void beep() override;
    void writeResultLine(std::string_view name, std::string_view status) override;

    int readKey() override;
    std::string readAnswer() override;
    void waitAnyKey() override;
    void waitForKey() override;

    void flush() override;
    void showProgress(std::int64_t done, std::int64_t total) override;
    void clearProgress() override;
    void endIfSignalled() override;
    bool endSignalled() const override;
    bool standardStreamsAreTerminal() const override { return parts_.standardStreamsAreTerminal; }
    void discardPendingKeys() override;

private:
    // After every operation: hands the output on when the rules ask for it.
    void done();
    // Before every output: a new terminal width goes to the engine, which
    // takes it at the next line start.
    void followResize();
    int waitKey();
    // Before any other output: blanks the progress text, if any.
    void dropProgress();

    ConsoleParts parts_;  // first: the terminal goes back after the last flush
    OutputEngine engine_;
    KeyReader keys_;
    ProgressLine progress_;
};

}  // namespace qn
