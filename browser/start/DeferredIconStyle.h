// The application's own style, except that the arrows of a tool bar's or a
// menu bar's extension button are read from their pictures only when first
// drawn. Every menu bar makes that button, which stays hidden while the menus
// fit; reading its picture loads every image format plugin Qt has, before the
// window can first paint.
#pragma once

#include <QProxyStyle>

class DeferredIconStyle : public QProxyStyle {
    Q_OBJECT

public:
    // Wraps a new instance of the style named `key` (QStyle::name()), the
    // application's default one when empty or unknown.
    explicit DeferredIconStyle(const QString& key = QString());

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
