#pragma once
// The main block: make the two windows, run the loop, end. Returns the
// process's exit code: 0 after the main window closed, 1 when start-up
// failed (after the user has seen why).
int Project1();
