#pragma once
// The main block: make the two windows, run the loop, end. Returns the
// process's exit code: 0 after the main window closed, 1 when start-up
// failed (after the user has seen why).

class TForm1;

// What the platform's program adds around the windows: its desktop's
// services (media controls, say), started once both windows exist and
// stopped before they go.
class ProgramServices {
public:
    virtual void start(TForm1 &mainWindow) = 0;
    virtual void stop() = 0;

protected:
    ~ProgramServices() = default;
};

int Project1(ProgramServices *services = nullptr);
