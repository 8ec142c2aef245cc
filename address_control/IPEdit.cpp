#include "IPEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

#include "DottedAddress.h"
#include "IPFieldEdit.h"

bool ParseIPString(const QString& text, quint8 (&octets)[4])
{
    // Not ASCII, not an address: no byte of UTF-8 beyond ASCII fits the rule.
    const QByteArray utf8 = text.toUtf8();
    const auto address = address_text::ParseTypedAddress(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    if (!address)
        return false;
    for (int k = 0; k < 4; ++k)
        octets[k] = static_cast<quint8>(*address >> (24 - 8 * k));
    return true;
}

TIPEdit::TIPEdit(QWidget* parent)
    : QWidget(parent)
{
    // paintEvent fills the whole area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FColor = palette().color(QPalette::Base);

    for (int i = 0; i < FieldCount; ++i) {
        auto* field = new TIPFieldEdit(i, this);
        field->setObjectName(QStringLiteral("Field%1").arg(i));
        FFields.at(static_cast<std::size_t>(i)) = field;
    }

    SetCursor(QCursor(Qt::IBeamCursor));
    resize(DefaultWidth, DefaultHeight);
    // The control is a tab stop of its own besides its fields. It takes the
    // focus on a click too, so that no container around it takes it instead;
    // focusInEvent hands it back to the field that had it.
    setFocusPolicy(Qt::StrongFocus);

    for (TIPFieldEdit* field : FFields) {
        connect(field, &TIPFieldEdit::NumberChanged, this, &TIPEdit::FieldNumberChanged);
        connect(field, &TIPFieldEdit::NumberRejected, this, &TIPEdit::FieldNumberRejected);
        connect(field, &TIPFieldEdit::NextFieldWanted, this, &TIPEdit::FocusNextField);
        connect(field, &TIPFieldEdit::PriorFieldWanted, this, &TIPEdit::FocusPriorField);
    }
    // There is no focus-enter event for a container: watch every focus change.
    connect(qApp, &QApplication::focusChanged, this, &TIPEdit::ApplicationFocusChanged);

    ArrangeFields();
}

TIPEdit::~TIPEdit()
{
    disconnect(qApp, nullptr, this, nullptr);
    for (TIPFieldEdit*& field : FFields) {
        delete field;
        field = nullptr;
    }
}

QSize TIPEdit::sizeHint() const
{
    return QSize(DefaultWidth, DefaultHeight);
}

QString TIPEdit::GetIPString() const
{
    // Built from the accepted numbers, not the texts: "007" reads as 7.
    QString result;
    for (int i = 0; i < FieldCount; ++i) {
        const TIPFieldEdit* field = Field(i);
        if (field->HasError())
            return QString();
        result += QString::number(field->Value());
        if (i < FieldCount - 1)
            result += u'.';
    }
    return result;
}

void TIPEdit::SetIPString(const QString& text)
{
    quint8 octets[4] = {};
    if (!ParseIPString(text, octets))
        return;
    for (int i = 0; i < FieldCount; ++i)
        Field(i)->SetValue(octets[i]);
}

bool TIPEdit::GetError() const
{
    for (const TIPFieldEdit* field : FFields) {
        if (field->HasError())
            return true;
    }
    return false;
}

quint32 TIPEdit::GetIPValue() const
{
    if (GetError())
        return 0;
    quint32 value = 0;
    for (int i = FieldCount - 1; i >= 0; --i)
        value = (value << 8) | Field(i)->Value();
    return value;
}

QCursor TIPEdit::GetCursor() const
{
    return cursor();
}

void TIPEdit::SetCursor(const QCursor& shape)
{
    setCursor(shape);
    for (TIPFieldEdit* field : FFields)
        field->setCursor(shape);
}

void TIPEdit::SetBorderStyle(TBorderStyle style)
{
    if (style == FBorderStyle)
        return;
    FBorderStyle = style;
    ArrangeFields();
    update();
}

void TIPEdit::SetColor(const QColor& color)
{
    FColor = color;
    // The fields show the control's colour.
    for (TIPFieldEdit* field : FFields) {
        QPalette fieldPalette = field->palette();
        fieldPalette.setColor(QPalette::Base, color);
        field->setPalette(fieldPalette);
    }
    update();
}

bool TIPEdit::GetReadOnly() const
{
    return Field(0)->isReadOnly();
}

void TIPEdit::SetReadOnly(bool readOnly)
{
    if (readOnly == GetReadOnly())
        return;
    for (TIPFieldEdit* field : FFields) {
        field->setReadOnly(readOnly);
        // A line edit picks its own cursor when made read-only.
        field->setCursor(cursor());
    }
}

void TIPEdit::SetTabStop(bool tabStop)
{
    if (tabStop == FTabStop)
        return;
    FTabStop = tabStop;
    setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    for (TIPFieldEdit* field : FFields)
        field->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

void TIPEdit::SetBorderWidth(int width)
{
    width = qMax(0, width);
    if (width == FBorderWidth)
        return;
    FBorderWidth = width;
    update();
}

int TIPEdit::GetFocusedField() const
{
    int focused = -1;
    for (int i = 0; i < FieldCount; ++i) {
        if (Field(i)->hasFocus())
            focused = i;
    }
    return focused;
}

int TIPEdit::FontPoints() const
{
    const QFont f = font();
    if (f.pointSizeF() > 0)
        return qRound(f.pointSizeF());
    return qRound(f.pixelSize() * 72.0 / logicalDpiY());
}

int TIPEdit::FontPixels() const
{
    const QFont f = font();
    if (f.pointSizeF() > 0)
        return qRound(f.pointSizeF() * logicalDpiY() / 72.0);
    return f.pixelSize();
}

TFieldLayout TIPEdit::CurrentLayout() const
{
    return ComputeFieldLayout(FontPoints(), FontPixels(), width(), height());
}

QRect TIPEdit::ClientRect() const
{
    const int edge = FBorderStyle == bsSingle ? ClientEdge : 0;
    return rect().adjusted(edge, edge, -edge, -edge);
}

QPoint TIPEdit::DotPosition(int dot) const
{
    // The dots move with the inner border; the fields do not.
    const QRect client = ClientRect();
    const QRect inner = client.adjusted(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
    const TFieldLayout layout = CurrentLayout();
    return QPoint(inner.left() + layout.DotLeft(dot), client.top() + layout.Top);
}

void TIPEdit::ArrangeFields()
{
    if (!parentWidget())
        return;
    const TFieldLayout layout = CurrentLayout();
    const QPoint origin = ClientRect().topLeft();
    for (int i = 0; i < FieldCount; ++i) {
        Field(i)->setGeometry(origin.x() + layout.FieldLeft(i), origin.y() + layout.Top,
                              layout.Size, layout.Height);
    }
}

void TIPEdit::FocusNextField(bool selectAll)
{
    for (int i = 0; i < FieldCount - 1; ++i) {
        if (!Field(i)->hasFocus())
            continue;
        TIPFieldEdit* next = Field(i + 1);
        if (selectAll)
            next->selectAll();
        else
            next->SetCaretColumn(0);
        next->setFocus(Qt::OtherFocusReason);
        return;
    }
}

void TIPEdit::FocusPriorField(bool selectAll)
{
    for (int i = FieldCount - 1; i > 0; --i) {
        if (!Field(i)->hasFocus())
            continue;
        TIPFieldEdit* prior = Field(i - 1);
        if (selectAll)
            prior->selectAll();
        else
            prior->SetCaretColumn(TIPFieldEdit::MaxTypedLength);
        prior->setFocus(Qt::OtherFocusReason);
        return;
    }
}

void TIPEdit::FieldNumberChanged()
{
    emit OnChange(parentWidget());
}

void TIPEdit::FieldNumberRejected(int field)
{
    emit OnError(parentWidget(), field);
}

void TIPEdit::ApplicationFocusChanged(QWidget* /*old*/, QWidget* now)
{
    // Focus lost to nothing (another application) or moving in another window
    // says nothing about entering this control, and is not remembered.
    if (!now || now->window() != window())
        return;
    const bool inside = now == this || isAncestorOf(now);
    const bool entering = inside && !FFocusInside;
    FFocusInside = inside;
    for (TIPFieldEdit* field : FFields) {
        if (now == field)
            FLastFocusedField = field;
    }
    if (entering && now != Field(0))
        Field(0)->setFocus(Qt::OtherFocusReason);
}

void TIPEdit::PaintInnerBorder(QPainter& painter, QRect& rect) const
{
    const QColor highlight = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    for (int i = 0; i < FBorderWidth; ++i) {
        painter.setPen(highlight);
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
        painter.setPen(shadow);
        painter.drawLine(rect.topRight(), rect.bottomRight());
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        rect.adjust(1, 1, -1, -1);
    }
}

void TIPEdit::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    if (FBorderStyle == bsSingle)
        qDrawWinPanel(&painter, rect(), palette(), /*sunken=*/true);

    QRect area = ClientRect();
    PaintInnerBorder(painter, area);
    painter.fillRect(area, FColor);

    // The dots are bold whatever the style of the control's font.
    QFont dotFont = font();
    dotFont.setBold(true);
    dotFont.setItalic(false);
    dotFont.setUnderline(false);
    dotFont.setStrikeOut(false);
    painter.setFont(dotFont);
    painter.setPen(palette().color(QPalette::Text));
    painter.setBackgroundMode(Qt::TransparentMode);
    for (int dot = 0; dot < FieldCount - 1; ++dot) {
        const QRect cell(DotPosition(dot), size());
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, QStringLiteral("."));
    }
}

void TIPEdit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ArrangeFields();
    update();
}

void TIPEdit::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        update();
        ArrangeFields();
    }
}

bool TIPEdit::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // A parent given after construction makes the layout possible.
    if (event->type() == QEvent::ParentChange)
        ArrangeFields();
    return handled;
}

void TIPEdit::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // A click on a margin or a dot while a field has the focus leaves it
    // there. The focus came here only because Qt gives it to the nearest
    // widget that takes clicks; FFocusInside still tells where it was.
    if (event->reason() == Qt::MouseFocusReason && FFocusInside && FLastFocusedField)
        FLastFocusedField->setFocus(Qt::OtherFocusReason);
}

void TIPEdit::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && GetFocusedField() == -1)
        Field(0)->setFocus(Qt::MouseFocusReason);
    event->accept();
}
