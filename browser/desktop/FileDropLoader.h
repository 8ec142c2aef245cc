// Opening a database by dropping its file on the window.
#pragma once

#include <QObject>
#include <QString>

class QMimeData;
class QWidget;

// Takes file drops anywhere on a window: on the window itself and on those of
// its controls that take drops of their own (the line edits would insert the
// path as text). Other drops, such as text on a line edit, go on as before.
class FileDropLoader : public QObject {
    Q_OBJECT

public:
    explicit FileDropLoader(QWidget* window);

    // The first local file of a drop, or empty when it holds none.
    static QString FirstLocalFile(const QMimeData* data);

signals:
    // A drop of one or more files; of several, only the first.
    void FileDropped(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
