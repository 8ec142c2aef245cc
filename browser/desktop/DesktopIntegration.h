// What the desktop around the main window adds to it, wired in one place: a
// database opened from the command line or by a drop, and Ctrl+C in the grid.
#pragma once

#include <QObject>
#include <QString>

class FileDropLoader;
class GridCopyShortcut;
class TForm1;

class DesktopIntegration : public QObject {
    Q_OBJECT

public:
    // Becomes a child of `form`.
    explicit DesktopIntegration(TForm1* form);

    // Opens `path` once the window has first painted: the window is up for
    // any box the opening shows, and a large file keeps no one waiting for it.
    void OpenAtStart(const QString& path);

    FileDropLoader* Drop = nullptr;
    GridCopyShortcut* Copy = nullptr;

signals:
    // Queued to the window's open: a drop's event and the command line are
    // done before a box can show.
    void OpenRequested(const QString& path);
};
