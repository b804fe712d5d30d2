#pragma once
// A program in a tmux pane of a private tmux server, for tests that compare
// the screen a real terminal shows.
//
//   if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
//   TmuxSession tmux({QN_BINARY, "*.BAK"}, driveEnv(root));  // 80 x 25
//   ASSERT_TRUE(tmux.waitForText("? ", 5000));
//   tmux.sendText("y");
//   tmux.sendKey("F1");
//   std::vector<std::string> rows = tmux.screen();  // 25 rows, trailing blanks trimmed
//   auto status = tmux.waitExit(5000);
//
// The server runs on its own socket in a temporary folder, without any
// configuration file (-f /dev/null), without a status line, and keeps the
// pane after the program ends (remain-on-exit). The program runs under a
// shell that notes its exit status, so the status is known reliably. It is killed when the session is destroyed. Once
// the program has ended tmux writes "Pane is dead" on the last row and scrolls, so capture the screen while the program
// still runs (e.g. waiting for a last key).

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qn::test {

class TmuxSession {
public:
    // True when a tmux program can be run.
    static bool available();

    // command: program and arguments, run (from a shell, not through it)
    // with exactly this environment (PATH is added when missing).
    TmuxSession(std::vector<std::string> command, std::map<std::string, std::string> env = {}, int columns = 80,
                int rows = 25, std::filesystem::path cwd = {});
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Types text literally, byte for byte.
    void sendText(std::string_view text);
    // A key by its tmux name: "Enter", "Escape", "F1", "Up", "C-c", "BSpace".
    void sendKey(std::string_view name);

    // The pane's text, one string per row, trailing blanks removed.
    std::vector<std::string> screen();
    // The same joined with "\n".
    std::string capture();
    // Waits until the pane shows text; false on timeout.
    bool waitForText(std::string_view text, int timeoutMs);

    // Resizes the window and waits until the pane's terminal has the new size,
    // so the program has been sent its SIGWINCH; false on timeout.
    bool resize(int columns, int rows, int timeoutMs);

    // Exit status (128 + signal when killed) once the program has ended.
    std::optional<int> exitStatus();
    // Waits for the end; nullopt on timeout.
    std::optional<int> waitExit(int timeoutMs);

private:
    std::string tmux(std::vector<std::string> args);

    std::filesystem::path dir_;
    std::filesystem::path socket_;
};

}  // namespace qn::test
