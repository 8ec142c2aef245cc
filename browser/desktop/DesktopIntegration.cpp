/*
 * Wires the window's drop loader, the grid's copy shortcut and the start file to the form. A drop
 * and the command line both go through OpenRequested, which is queued to the form's OpenDatabase.
 */
#include "DesktopIntegration.h"

#include "FileDropLoader.h"
#include "FirstPaintQueue.h"
#include "GridCopyShortcut.h"
#include "TApplication.h"
#include "VIPU.h"

DesktopIntegration::DesktopIntegration(TForm1* form)
    : QObject(form)
{
    setObjectName(QStringLiteral("DesktopIntegration"));
    Drop = new FileDropLoader(form);
    Copy = new GridCopyShortcut(form->Grid);

    connect(this, &DesktopIntegration::OpenRequested, form, Guarded(form, &TForm1::OpenDatabase),
            Qt::QueuedConnection);
    connect(Drop, &FileDropLoader::FileDropped, this, &DesktopIntegration::OpenRequested);
    connect(Copy, &QShortcut::activated, form, GuardedFrom(form, &TForm1::outButtonClick, Copy));
}

void DesktopIntegration::OpenAtStart(const QString& path)
{
    auto* form = static_cast<TForm1*>(parent());
    // This object is the context, so if it is gone before the first paint, the open is dropped.
    FirstPaintQueue::Of(form)->Then(this, [this, path] { emit OpenRequested(path); });
}
