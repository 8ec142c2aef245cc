#pragma once
// TIPEdit: an entry control for one IPv4 address, four octet fields in a box.
//
// Use as a parser (the control may stay hidden):
//
//   bool ParseIPString(const QString& text, quint8 (&octets)[4]);
//       true and the four octets 0..255 when text is a dotted address;
//       changes no control. The rule is address_text's ParseTypedAddress,
//       which the norrith tool reads addresses with too. It takes numbers
//       of any length, such as "0xff" or "0255"; typed into one of this
//       control's fields, which hold three characters, those do not fit.
//   void    TIPEdit::SetIPString(const QString& text);  // ignored unless ParseIPString accepts it
//   QString TIPEdit::GetIPString() const;                // "" while a field is in error
//   bool    TIPEdit::GetError() const;                   // a field's text is invalid
//   quint32 TIPEdit::GetIPValue() const;                 // first octet in the lowest byte; 0 on error
//
// Events are Qt signals; Sender is the control's parent widget (null without one):
//   void TIPEdit::OnChange(QObject* Sender);             // a field's number changed through its text
//   void TIPEdit::OnError(QObject* Sender, int Field);   // a change left field 0..3 invalid

#include <QColor>
#include <QCursor>
#include <QWidget>

#include <array>

#include "FieldLayout.h"

class TIPFieldEdit;

bool ParseIPString(const QString& text, quint8 (&octets)[4]);

class TIPEdit : public QWidget {
    Q_OBJECT

public:
    enum TBorderStyle { bsNone, bsSingle };
    Q_ENUM(TBorderStyle)

private:
    Q_PROPERTY(QCursor Cursor READ GetCursor WRITE SetCursor)
    Q_PROPERTY(QString IPString READ GetIPString WRITE SetIPString)
    Q_PROPERTY(TBorderStyle BorderStyle READ GetBorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(QColor Color READ GetColor WRITE SetColor)
    Q_PROPERTY(bool Error READ GetError)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool TabStop READ GetTabStop WRITE SetTabStop)
    Q_PROPERTY(int BorderWidth READ GetBorderWidth WRITE SetBorderWidth)

public:
    static constexpr int FieldCount = 4;
    static constexpr int DefaultWidth = 158;
    static constexpr int DefaultHeight = 22;
    // Width of the sunken edge of a bordered control.
    static constexpr int ClientEdge = 2;

    // The fields are named "Field0" to "Field3".
    explicit TIPEdit(QWidget* parent = nullptr);
    ~TIPEdit() override;

    QSize sizeHint() const override;

    QString GetIPString() const;
    void SetIPString(const QString& text);
    bool GetError() const;
    quint32 GetIPValue() const;

    QCursor GetCursor() const;
    void SetCursor(const QCursor& cursor);
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle style);
    QColor GetColor() const { return FColor; }
    void SetColor(const QColor& color);
    bool GetReadOnly() const;
    void SetReadOnly(bool readOnly);
    bool GetTabStop() const { return FTabStop; }
    void SetTabStop(bool tabStop);
    // Nested 3-D frames drawn inside the client area.
    int GetBorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int width);

    TIPFieldEdit* Field(int index) const { return FFields.at(static_cast<std::size_t>(index)); }
    // Index of the field with the input focus, or -1.
    int GetFocusedField() const;
    // The field layout for the current font and size.
    TFieldLayout CurrentLayout() const;
    // The area inside the sunken edge; field positions are relative to it.
    QRect ClientRect() const;
    // Top-left corner of the dot after field 0, 1 or 2, in widget coordinates.
    QPoint DotPosition(int dot) const;
    // Font size in points and height in pixels, as the layout reads them.
    int FontPoints() const;
    int FontPixels() const;

public slots:
    void ArrangeFields();
    void FocusNextField(bool selectAll);
    void FocusPriorField(bool selectAll);

signals:
    void OnChange(QObject* Sender);
    void OnError(QObject* Sender, int Field);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private slots:
    void FieldNumberChanged();
    void FieldNumberRejected(int field);
    void ApplicationFocusChanged(QWidget* old, QWidget* now);

private:
    void PaintInnerBorder(QPainter& painter, QRect& rect) const;

    std::array<TIPFieldEdit*, FieldCount> FFields{};
    TBorderStyle FBorderStyle = bsSingle;
    QColor FColor;
    bool FTabStop = true;
    int FBorderWidth = 0;
    // Whether the focus was last seen inside the control, to notice it entering.
    bool FFocusInside = false;
    // The field that had the focus last, to give it back after a click on
    // the control's own area.
    TIPFieldEdit* FLastFocusedField = nullptr;
};
