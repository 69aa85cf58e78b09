/*
 * Forwards the main window's requests to Application and Form2, dereferenced unchecked.
 */
#include "mainwindowhost.h"

#include "application.h"
#include "form2.h"

void MainWindowHost::setTitle(const QString &title)
{
    Application->Title = title;
}

void MainWindowHost::showInfoWindow()
{
    Form2->ShowInfo();
}
