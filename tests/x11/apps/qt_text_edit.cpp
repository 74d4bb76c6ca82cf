// A Qt window with one QTextEdit, for the X11 tests. Writes "<caret>\n<text>" to the file named
// by its argument whenever the text or the caret changes (the caret in UTF-16 units).
#include <QApplication>
#include <QFile>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("QuillopQtTest");
    QGuiApplication::setDesktopFileName("com.quillop.TestQtText");
    if (argc < 2) return 2;
    const QString state = QString::fromLocal8Bit(argv[1]);
    QWidget window;
    window.setWindowTitle("Quillop Qt test");
    window.resize(640, 320);
    auto* layout = new QVBoxLayout(&window);
    auto* text = new QTextEdit;
    layout->addWidget(text);
    QTextEdit& edit = *text;
    // Written beside and renamed over, never synced: on a busy disk a sync on every key holds
    // the editor past the 0.1 s Quillop waits for an accessibility answer, which an editor a
    // person types in does not do.
    const auto write = [&] {
        const QString temporary = state + ".tmp";
        QFile out(temporary);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        out.write(QByteArray::number(edit.textCursor().position()) + "\n" +
                  edit.toPlainText().toUtf8());
        out.close();
        std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(state).constData());
    };
    QObject::connect(&edit, &QTextEdit::textChanged, write);
    QObject::connect(&edit, &QTextEdit::cursorPositionChanged, write);
    window.show();
    window.activateWindow();
    edit.setFocus();
    write();
    return app.exec();
}
