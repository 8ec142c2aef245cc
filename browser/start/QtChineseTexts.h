// Qt's own texts (the file dialog, the buttons of every box) in Simplified
// Chinese, like the window's own texts, whatever the locale.
#pragma once

#include <QLibraryInfo>
#include <QString>

class QCoreApplication;

class QtChineseTexts {
public:
    // Installs Qt's qtbase_zh_CN translations from `folder` into `app`, and
    // makes Chinese (China) the default locale that Qt writes numbers, sizes
    // and dates in. Where they are missing or unreadable nothing changes
    // (Qt's texts stay English) and the answer is false.
    static bool Install(QCoreApplication& app,
                        const QString& folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath));
};
