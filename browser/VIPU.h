// The main window of Brevand, the search bar's shared state and the writing
// of addresses as dotted text.
#pragma once

#include <cstdint>

#include <QMainWindow>
#include <QSize>

#include "TStringGrid.h"
#include "VirtualKey.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QStatusBar;
class TButton;
class TIPEdit;

// The record number at which the next text search starts. One for the
// program, kept across databases; never below 1.
extern int32_t NextSearchRow;

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);

    // The components, under the names the handlers and the tests use (each
    // is also its Qt object name).
    QMenuBar* MainMenu1 = nullptr;
    QMenu* N1 = nullptr;
    QAction* N2 = nullptr;
    TStringGrid* Grid = nullptr;
    // The open dialog, made once the window has first painted (finding its
    // icons takes longer than all the rest of the start) or when first
    // needed; FileDialog() makes it if it is not yet there.
    QFileDialog* OP = nullptr;
    TButton* Button2 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QPushButton* outButton = nullptr;
    TIPEdit* IPEdit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    // The status bar's one text area, a permanent widget so that the menu's
    // status tips, which replace a plain status message, never clear it.
    QLabel* StatusText = nullptr;

    // The client area's size at 96 dpi, below the menu bar.
    static constexpr int ClientWidth = 818;
    static constexpr int ClientHeight = 451;

    // The window's first size: the stored one scaled to the screen density and
    // cut to the screen's available area. It never gets smaller than this.
    QSize NormalSize() const { return FNormalSize; }

    QFileDialog* FileDialog();

    // Event handlers. Each is connected through the dispatch of our Qt layer,
    // which reports an escaping exception; tests call them directly too.
    void FormCreate(QObject* Sender);
    void GridDrawCell(QObject* Sender, int ACol, int ARow, const QRect& Rect, TGridDrawState State);
    void GridKeyDown(QObject* Sender, quint16& Key, TShiftState Shift);
    void GridSelectCell(QObject* Sender, int ACol, int ARow, bool& CanSelect);
    void Button2Click(QObject* Sender);
    void Button1Click(QObject* Sender);
    void Button2KeyDown(QObject* Sender, quint16& Key, TShiftState Shift);
    void Edit1Change(QObject* Sender);
    void outButtonClick(QObject* Sender);
    void N2Click(QObject* Sender);

    // Has the library load the database at `path` and the grid show it, as
    // the open command does with the chosen file; a file that is not a
    // database gets the same box. Errors in reading the file escape, for the
    // caller's error report.
    void OpenDatabase(const QString& path);

protected:
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateComponents();
    void CreateMenu();
    void CreateSearchBar(QWidget* client);
    void CreateGrid(QWidget* client);
    void CreateHiddenTools(QWidget* client);
    void CreateStatusBar();
    void CreateFileDialog();
    void CloseFileNameSuggestions();
    void SetTabOrder();
    void ConnectHandlers();
    void ArrangeControls();
    void FitToScreen(QSize frame);
    int Scaled(int pixels) const;
    void WriteElapsedTime();
    void ShowNothingFound();

    QWidget* FClient = nullptr;
    QSize FNormalSize;
    bool FFittedWithFrame = false;
    // Tick count at the start of the running search command; the address
    // lookup reports its time from it.
    uint32_t FSearchStart = 0;
};
