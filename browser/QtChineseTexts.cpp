#include "QtChineseTexts.h"

#include <QCoreApplication>
#include <QTranslator>

bool QtChineseTexts::Install(QCoreApplication& app, const QString& folder)
{
    // The application owns the translator; it must outlive every text.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder) || !app.installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}
