// A Qt window with one QTextEdit, for the X11 tests. Writes "<caret>\n<text>" to the file named
// by its argument whenever the text or the caret changes (the caret in UTF-16 units).
#include <QApplication>
#include <QFile>
#include <QSaveFile>
#include <QTextEdit>
#include <QVBoxLayout>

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
    const auto write = [&] {
        QSaveFile out(state);
        if (!out.open(QIODevice::WriteOnly)) return;
        out.write(QByteArray::number(edit.textCursor().position()) + "\n" +
                  edit.toPlainText().toUtf8());
        out.commit();
    };
    QObject::connect(&edit, &QTextEdit::textChanged, write);
    QObject::connect(&edit, &QTextEdit::cursorPositionChanged, write);
    window.show();
    window.activateWindow();
    edit.setFocus();
    write();
    return app.exec();
}
