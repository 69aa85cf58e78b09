#pragma once
// The program as the main window reaches it: the application's title and
// the info window.

#include "skin/form1host.h"

class MainWindowHost final : public TForm1Host {
public:
    void setTitle(const QString &title) override;
    void showInfoWindow() override;
};
