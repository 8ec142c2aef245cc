#include "DeferredIconStyle.h"

#include <functional>
#include <memory>

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>

namespace {

// An icon made by `make` the first time anything about it is asked, other
// than whether it is null: the style's own pictures always exist. Copies
// share the made icon.
class DeferredIconEngine : public QIconEngine {
public:
    explicit DeferredIconEngine(std::function<QIcon()> make)
        : FState(std::make_shared<State>(State{std::move(make), QIcon(), false}))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    QString iconName() override { return Icon().name(); }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

private:
    struct State {
        std::function<QIcon()> Make;
        QIcon Made;
        bool Done;
    };

    const QIcon& Icon()
    {
        if (!FState->Done) {
            FState->Made = FState->Make();
            FState->Make = nullptr;
            FState->Done = true;
        }
        return FState->Made;
    }

    std::shared_ptr<State> FState;
};

} // namespace

DeferredIconStyle::DeferredIconStyle(const QString& key)
    : QProxyStyle(key)
{
}

QIcon DeferredIconStyle::standardIcon(StandardPixmap which, const QStyleOption* option,
                                      const QWidget* widget) const
{
    if (which != SP_ToolBarHorizontalExtensionButton && which != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(which, option, widget);
    // The arrow points by the layout direction at the time of asking, which
    // the base style takes from the option or else from the application.
    const Qt::LayoutDirection direction =
        option != nullptr ? option->direction : QGuiApplication::layoutDirection();
    const bool withOption = option != nullptr;
    const QPointer<const QStyle> base(baseStyle());
    const QPointer<const QWidget> owner(widget);
    return QIcon(new DeferredIconEngine([base, owner, which, direction, withOption] {
        if (base == nullptr)
            return QIcon();
        QStyleOption asked;
        asked.direction = direction;
        const bool sameAsAsked = !withOption && direction == QGuiApplication::layoutDirection();
        return base->standardIcon(which, sameAsAsked ? nullptr : &asked, owner);
    }));
}
