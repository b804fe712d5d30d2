/*
 * Passes the arguments to runProcess and returns its result as exit status.
 */
#include "app/Run.h"

int main(int argc, char** argv) { return qn::runProcess(argc, argv); }
