#pragma once
// Whole-program tests on real folders: a test folder is drive C: and the
// built program runs in stream mode (output captured, no terminal) in one of
// its folders. A test fixture derives from ProgramFixture; a test that makes
// its own trees builds the run with runOnDriveC.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/QnProcess.h"
#include "support/TestTree.h"

namespace qn::test {

// The program started in `folder` (relative to drive C:, "" for its root)
// with drive C: mapped to `c`; the caller may add to the run before runQn.
inline QnRun runOnDriveC(const TestTree& c, const std::string& folder, std::vector<std::string> args) {
    QnRun run;
    run.args = std::move(args);
    run.env = driveEnv(c.root());
    run.cwd = c / folder;
    return run;
}

class ProgramFixture : public ::testing::Test {
protected:
    TestTree tree;                           // drive C:
    std::map<std::string, std::string> env;  // besides drive C:: other drives, QN
    int timeoutSeconds = 60;

    QnResult runIn(const std::string& folder, std::vector<std::string> args) const {
        QnRun run = runOnDriveC(tree, folder, std::move(args));
        run.env.insert(env.begin(), env.end());
        run.timeoutSeconds = timeoutSeconds;
        return runQn(run);
    }
};

}  // namespace qn::test
