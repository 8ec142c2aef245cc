// Qt's own texts in Simplified Chinese whatever the locale, and English where
// the translations are missing.
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "QtChineseTexts.h"

namespace {

QStringList ButtonTexts()
{
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    return {box.button(QMessageBox::Ok)->text(), box.button(QMessageBox::Cancel)->text()};
}

} // namespace

class QtChineseTextsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // In this order: an installed translation stays for the process.
    void missingTranslationsLeaveEnglish();
    void qtsTranslationsGiveChinese();
};

void QtChineseTextsTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void QtChineseTextsTest::missingTranslationsLeaveEnglish()
{
    QTemporaryDir empty;
    QVERIFY(!QtChineseTexts::Install(*qApp, empty.path()));
    QVERIFY(!QtChineseTexts::Install(*qApp, empty.filePath(QStringLiteral("no such folder"))));
    QCOMPARE(ButtonTexts(), (QStringList{"OK", "Cancel"}));
}

void QtChineseTextsTest::qtsTranslationsGiveChinese()
{
    QVERIFY2(QtChineseTexts::Install(*qApp),
             qPrintable(QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCOMPARE(ButtonTexts(), (QStringList{"确定", "取消"}));

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    auto* nameLabel = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    QVERIFY(nameLabel != nullptr);
    QVERIFY2(!nameLabel->text().contains(QLatin1String("name"), Qt::CaseInsensitive),
             qPrintable(nameLabel->text()));
}

QTEST_MAIN(QtChineseTextsTest)
#include "QtChineseTextsTest.moc"
