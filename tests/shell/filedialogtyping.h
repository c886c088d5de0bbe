#pragma once

#include <QFileDialog>
#include <QLineEdit>
#include <QtTest>

// Types `text` into the dialog's name field as key presses, one character each, and Return.
inline void typeName(QFileDialog* dialog, const QString& text)
{
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    // A save dialog writes the file it matches in its list into the field while the field has no
    // focus: typed into the active window there, without the completion list, which would pop up
    // over the field and take the Return key.
    if (dialog->acceptMode() == QFileDialog::AcceptSave) {
        edit->setCompleter(nullptr);
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
    } else {
        edit->setFocus();
    }
    // The dialog fills in the name it last had once its folder has loaded; cleared after that.
    QTest::qWait(300);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QString());
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(edit->text(), text);
    QTest::keyClick(edit, Qt::Key_Return);
}
