#include "QtChineseTexts.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

bool QtChineseTexts::Install(QCoreApplication& app, const QString& folder)
{
    // The application owns the translator; it must outlive every text.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder) || !app.installTranslator(translator)) {
        delete translator;
        return false;
    }
    // The sizes and dates that Qt writes beside its translated texts (the file
    // dialog's columns) come from the default locale: Chinese too, or a
    // Chinese dialog lists "100 bytes".
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    return true;
}
