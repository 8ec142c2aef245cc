#include "VIPU.h"

#include <limits>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include "AddressRangeText.h"
#include "CanvasText.h"
#include "FileDialogColumns.h"
#include "FirstPaintQueue.h"
#include "GbkText.h"
#include "IPEdit.h"
#include "MessageBox.h"
#include "NorrithLoadError.h"  // what LoadQQWry raises, shown by the default error report
#include "SearchInput.h"
#include "TApplication.h"
#include "TButton.h"
#include "TickCount.h"
#include "norrith.h"

int32_t NextSearchRow = 1;

namespace {

const QString SorryCaption = QStringLiteral("抱歉");
const QString NothingFoundText = QStringLiteral("没有更多符合条件的记录!");

// Layout at 96 dpi: the row of search controls, then the grid from this
// height down to the status bar.
constexpr int GridTop = 40;
constexpr int StatusBarHeight = 19;
constexpr int OutButtonRightGap = 25;

QFont WindowFont()
{
    // "MS Sans Serif" where it is installed; the CJK families after it give
    // the Chinese captions and database texts their glyphs.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC")});
    font.setPointSize(8);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Brevand(诺瑞思工作室)"));
    setFont(WindowFont());
    CreateComponents();
    SetTabOrder();
    ConnectHandlers();

    FitToScreen(QSize(0, 0));
    ArrangeControls();
    Grid->setFocus();

    GuardedFrom(this, &TForm1::FormCreate, this)();

    // After the first paint, and after the other work waiting for it, such
    // as a database named on the command line.
    FirstPaintQueue::Of(this)->Then(this, [this] { QTimer::singleShot(0, this, [this] { FileDialog(); }); });
}

int TForm1::Scaled(int pixels) const
{
    return pixels * logicalDpiY() / 96;
}

void TForm1::CreateComponents()
{
    CreateMenu();
    FClient = new QWidget(this);
    FClient->setObjectName(QStringLiteral("Client"));
    FClient->installEventFilter(this);
    setCentralWidget(FClient);
    CreateGrid(FClient);
    CreateSearchBar(FClient);
    CreateHiddenTools(FClient);
    CreateStatusBar();
}

void TForm1::CreateMenu()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    N1 = MainMenu1->addMenu(QStringLiteral("文件(&F)"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = N1->addAction(QStringLiteral("打开(&O)"));
    N2->setObjectName(QStringLiteral("N2"));
    N2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    // The window's own copy of the action keeps Ctrl+O live from every
    // control, whatever the menu bar's state.
    N2->setShortcutContext(Qt::WindowShortcut);
    addAction(N2);
}

void TForm1::CreateGrid(QWidget* client)
{
    Grid = new TStringGrid(client);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetColCount(4);
    Grid->SetRowCount(2);
    const int widths[] = {64, 198, 242, 248};
    for (int col = 0; col < 4; ++col)
        Grid->SetColWidths(col, Scaled(widths[col]));
    Grid->SetDefaultRowHeight(Scaled(24));
}

void TForm1::CreateSearchBar(QWidget* client)
{
    ComboBox1 = new QComboBox(client);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->addItems({QStringLiteral("IP地址"), QStringLiteral("区域"), QStringLiteral("单位"),
                         QStringLiteral("区域,单位")});

    Edit1 = new QLineEdit(client);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(std::numeric_limits<int>::max());

    Button2 = new TButton(QStringLiteral("搜索"), client);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Enter clicks the button while it has the focus; outside a dialog that
    // makes no default button of it.
    Button2->setAutoDefault(true);
    Button2->setDefault(false);

    CheckBox1 = new QCheckBox(QStringLiteral("完全匹配"), client);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(false);

    CheckBox2 = new QCheckBox(QStringLiteral("忽略大小写"), client);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->setChecked(true);

    outButton = new QPushButton(QStringLiteral("复制到剪贴板"), client);
    outButton->setObjectName(QStringLiteral("outButton"));
    outButton->setAutoDefault(true);
    outButton->setDefault(false);
}

void TForm1::CreateHiddenTools(QWidget* client)
{
    IPEdit1 = new TIPEdit(client);
    IPEdit1->setObjectName(QStringLiteral("IPEdit1"));
    IPEdit1->SetIPString(QStringLiteral("0.0.0.0"));
    IPEdit1->SetCursor(QCursor(Qt::IBeamCursor));
    IPEdit1->setFocusPolicy(Qt::NoFocus);
    IPEdit1->hide();

    Edit2 = new QLineEdit(client);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(std::numeric_limits<int>::max());
    Edit2->setFocusPolicy(Qt::NoFocus);
    Edit2->hide();
}

void TForm1::CreateStatusBar()
{
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFont(QApplication::font(StatusBar1));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(Scaled(StatusBarHeight));
    StatusText = new QLabel(StatusBar1);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    StatusBar1->addPermanentWidget(StatusText, 1);
}

QFileDialog* TForm1::FileDialog()
{
    if (OP == nullptr)
        CreateFileDialog();
    return OP;
}

void TForm1::CreateFileDialog()
{
    OP = new QFileDialog(this);
    OP->setObjectName(QStringLiteral("OP"));
    OP->setOption(QFileDialog::DontUseNativeDialog, true);
    OP->setNameFilter(QStringLiteral("纯真IP数据库(*.dat)"));
    OP->setDefaultSuffix(QStringLiteral("dat"));
    OP->setFileMode(QFileDialog::ExistingFile);
    OP->setAcceptMode(QFileDialog::AcceptOpen);
    OP->setSizeGripEnabled(true);
    FileDialogColumns::Install(OP);
}

void TForm1::SetTabOrder()
{
    QWidget* order[] = {Grid, ComboBox1, Edit1, Button2, CheckBox1, CheckBox2, outButton};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TForm1::ConnectHandlers()
{
    connect(Grid, &TStringGrid::OnDrawCell, this, Guarded(this, &TForm1::GridDrawCell));
    connect(Grid, &TStringGrid::OnKeyDown, this, Guarded(this, &TForm1::GridKeyDown));
    connect(Grid, &TStringGrid::OnSelectCell, this, Guarded(this, &TForm1::GridSelectCell));
    connect(Button2, &QPushButton::clicked, this, GuardedFrom(this, &TForm1::Button2Click, Button2));
    connect(Button2, &TButton::OnKeyDown, this, Guarded(this, &TForm1::Button2KeyDown));
    connect(Edit1, &QLineEdit::textChanged, this, GuardedFrom(this, &TForm1::Edit1Change, Edit1));
    connect(outButton, &QPushButton::clicked, this, GuardedFrom(this, &TForm1::outButtonClick, outButton));
    connect(N2, &QAction::triggered, this, GuardedFrom(this, &TForm1::N2Click, N2));
}

// Places the controls by the stored layout: the search row fixed at the top
// left, outButton at a fixed distance from the right edge, the grid filling
// the rest down to the status bar.
void TForm1::ArrangeControls()
{
    const int width = FClient->width();
    const int height = FClient->height();
    ComboBox1->setGeometry(Scaled(13), Scaled(11), Scaled(76), Scaled(21));
    Edit1->setGeometry(Scaled(96), Scaled(10), Scaled(153), Scaled(21));
    Button2->setGeometry(Scaled(252), Scaled(8), Scaled(61), Scaled(25));
    CheckBox1->setGeometry(Scaled(320), Scaled(13), Scaled(81), Scaled(17));
    CheckBox2->setGeometry(Scaled(416), Scaled(13), Scaled(105), Scaled(17));
    outButton->setGeometry(width - Scaled(OutButtonRightGap) - Scaled(110), Scaled(8), Scaled(110),
                           Scaled(25));
    IPEdit1->setGeometry(Scaled(72), Scaled(152), Scaled(158), Scaled(22));
    Edit2->setGeometry(Scaled(88), Scaled(184), Scaled(121), Scaled(21));
    Grid->setGeometry(0, Scaled(GridTop), width, qMax(0, height - Scaled(GridTop)));
}

// The first size is the stored one, scaled, cut to the screen's available
// area, and the stored position gives way as far as the frame needs to lie
// inside that area too. The window can be maximised and grow by dragging, but
// never shrinks below its first size: window managers offer maximising only to
// windows that may be resized.
void TForm1::FitToScreen(QSize frame)
{
    QSize first(Scaled(ClientWidth), MainMenu1->sizeHint().height() + Scaled(ClientHeight));
    QPoint at(Scaled(107), Scaled(104));
    if (QScreen* display = screen()) {
        const QRect room = display->availableGeometry();
        first = first.boundedTo(room.size() - frame);
        at.setX(qBound(room.left(), at.x(), room.right() + 1 - first.width() - frame.width()));
        at.setY(qBound(room.top(), at.y(), room.bottom() + 1 - first.height() - frame.height()));
    }
    FNormalSize = first;
    setMinimumSize(first);
    resize(first);
    move(at);
}

// The frame is known only once a window manager has put it around the
// window: then, if it reaches past the screen's available area, the first
// size and place are fitted again, once.
void TForm1::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (FFittedWithFrame || isMaximized() || isFullScreen())
        return;
    const QSize frame = frameGeometry().size() - size();
    if (frame.isNull())
        return;
    FFittedWithFrame = true;
    if (screen() != nullptr && !screen()->availableGeometry().contains(frameGeometry()))
        FitToScreen(frame);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FClient && event->type() == QEvent::Resize)
        ArrangeControls();
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::FormCreate(QObject* /*Sender*/)
{
    ComboBox1->setCurrentIndex(0);
}

void TForm1::GridDrawCell(QObject* /*Sender*/, int ACol, int ARow, const QRect& Rect,
                          TGridDrawState /*State*/)
{
    QPainter* canvas = Grid->Canvas();
    if (canvas == nullptr)
        return;

    static const QString headings[] = {QStringLiteral("序号"), QStringLiteral("IP地址"),
                                       QStringLiteral("区域"), QStringLiteral("单位")};
    QString text;
    bool centred = true;
    if (ARow == 0) {
        text = headings[qBound(0, ACol, 3)];
    } else if (ACol == 0) {
        text = QString::number(ARow);
    } else {
        // The record is the library's shared one: read it whole before any
        // further call into the library.
        const TIPInfoRec* rec = GetIPInfoRec(ARow, 0);
        if (rec == nullptr)
            return;
        if (ACol == 1) {
            text = AddressRangeText(rec->StartIP, rec->EndIP);
        } else {
            text = FromGbk(ACol == 2 ? rec->Region : rec->Org);
            centred = false;
        }
    }

    const int x = centred ? Rect.left() + (Rect.width() - TextWidth(*canvas, text)) / 2
                          : Rect.left() + 3;
    const int y = Rect.top() + (Rect.height() - TextHeight(*canvas, text)) / 2;
    TextRect(*canvas, Rect, x, y, text);
}

void TForm1::GridKeyDown(QObject* Sender, quint16& Key, TShiftState /*Shift*/)
{
    if (Key == VK_F3)
        Button2Click(Sender);
}

void TForm1::Button2KeyDown(QObject* Sender, quint16& Key, TShiftState /*Shift*/)
{
    if (Key == VK_F3)
        Button2Click(Sender);
}

void TForm1::GridSelectCell(QObject* /*Sender*/, int /*ACol*/, int ARow, bool& /*CanSelect*/)
{
    if (ARow >= 1 && ARow < NextSearchRow)
        NextSearchRow = ARow;
}

void TForm1::Edit1Change(QObject* /*Sender*/)
{
    NextSearchRow = 1;
}

void TForm1::WriteElapsedTime()
{
    const uint32_t elapsed = GetTickCount() - FSearchStart;
    StatusText->setText(QStringLiteral("查询耗时: ") + QString::number(elapsed) + QStringLiteral("毫秒"));
}

void TForm1::ShowNothingFound()
{
    Application_MessageBox(this, NothingFoundText, SorryCaption);
}

void TForm1::Button2Click(QObject* Sender)
{
    FSearchStart = GetTickCount();
    if (ComboBox1->currentIndex() == 0) {
        // The lookup writes the elapsed time itself, before any box it shows.
        Button1Click(Sender);
        return;
    }

    const QString text = TrimLowChars(Edit1->text());
    const uint8_t mode =
        SearchModeFor(ComboBox1->currentIndex(), CheckBox1->isChecked(), CheckBox2->isChecked());
    if (text.isEmpty()) {
        ShowNothingFound();
        return;
    }
    bool encoded = false;
    const QByteArray gbk = ToGbk(text, &encoded);
    // No database text holds a character without a GBK form, nor a NUL,
    // which would cut the text short on its way to the library.
    const bool searchable = encoded && !gbk.contains('\0');
    const TIPInfoRec* hit = searchable ? SearchRecord(NextSearchRow, gbk.constData(), mode) : nullptr;
    if (hit == nullptr) {
        ShowNothingFound();
        return;
    }
    const int32_t index = hit->Index;
    Grid->SetRow(index);
    NextSearchRow = index + 1;
    WriteElapsedTime();
}

void TForm1::Button1Click(QObject* /*Sender*/)
{
    if (Edit1->text().isEmpty()) {
        WriteElapsedTime();
        return;
    }
    const QString text = TrimLowChars(Edit1->text());
    quint8 octets[4];
    bool valid = ParseIPString(text, octets);
    if (valid) {
        IPEdit1->SetIPString(text);
        valid = !IPEdit1->GetError();
    }
    if (!valid) {
        WriteElapsedTime();
        Application_MessageBox(this, QStringLiteral("无效的IP地址!"), SorryCaption);
        return;
    }

    const TIPInfoRec* hit = SearchIP(IPEdit1->GetIPValue());
    const int32_t index = hit != nullptr ? hit->Index : 0;
    WriteElapsedTime();
    if (hit != nullptr)
        Grid->SetRow(index);
    else
        ShowNothingFound();
}

void TForm1::outButtonClick(QObject* /*Sender*/)
{
    if (GetIPCount() <= 0)
        return;
    const TIPInfoRec* rec = GetIPInfoRec(Grid->Row(), 0);
    if (rec == nullptr)
        return;
    const QString line = AddressRangeText(rec->StartIP, rec->EndIP) + QLatin1Char('\t') +
                         FromGbk(rec->Region) + QLatin1Char('\t') + FromGbk(rec->Org);
    Edit2->setText(line);
    Edit2->selectAll();
    Edit2->copy();
}

// The name field's completer outlives the kept dialog's closing: its list can
// stay over this window, or show there once the file system model has read the
// typed folder, and then take the keyboard. Without a widget it shows nothing;
// the field takes it back when it next gets the focus.
void TForm1::CloseFileNameSuggestions()
{
    for (QCompleter* completer : FileDialog()->findChildren<QCompleter*>())
        completer->setWidget(nullptr);
}

void TForm1::N2Click(QObject* /*Sender*/)
{
    const int answer = FileDialog()->exec();
    CloseFileNameSuggestions();
    if (answer != QDialog::Accepted)
        return;
    const QStringList chosen = OP->selectedFiles();
    if (chosen.isEmpty())
        return;
    OpenDatabase(chosen.first());
}

void TForm1::OpenDatabase(const QString& path)
{
    const QByteArray nativePath = ToLocal8BitPath(path);
    if (LoadQQWry(nativePath.constData())) {
        Grid->SetRowCount(GetIPCount() + 1);
        Grid->Invalidate();
    } else {
        Application_MessageBox(this,
                               QStringLiteral("不是有效的纯真IP数据库文件:\n") +
                                   QDir::toNativeSeparators(path),
                               SorryCaption, TMessageBoxIcon::Warning);
    }
}
