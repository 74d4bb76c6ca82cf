/*
 * Paints the simulated screen into an image with QPainter, from the bottom layer up: a gradient
 * desktop, each application window back to front (frame, address bar if it has one, then text with
 * selection and caret), the menu bar with Quillop's status item, an open status menu, and
 * Quillop's own widgets on top. The public geometry helpers are the ones the painter itself uses,
 * so the session runner can use them to hit-test clicks on what was drawn. statusMenuItemFrame
 * places the menu rows. closeButtonFrame sits on the first light that paintTitleBar draws for a
 * decorated window.
 */
#include "screen_picture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "platform/sim/sim_text_editor.h"

namespace quillop::demo {

namespace {

QRectF toQRect(const Rect& rect) {
    return QRectF(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}

// Shared by application frames, the title bar drawn above a decorated Quillop widget's geometry,
// and closeButtonFrame, so all three agree on where a title bar sits.
constexpr double titleBarHeight = 28;

void paintDesktop(QPainter& painter, const Scene& scene) {
    // The gradient runs diagonally from the screen's top-left corner to its bottom-right corner.
    QLinearGradient gradient(0, 0, scene.screen.width, scene.screen.height);
    gradient.setColorAt(0, QColor(58, 96, 140));
    gradient.setColorAt(1, QColor(120, 78, 140));
    painter.fillRect(QRectF(0, 0, scene.screen.width, scene.screen.height), gradient);
}

void paintMenuBar(QPainter& painter, const Scene& scene) {
    const QRectF bar(0, 0, scene.screen.width, scene.menuBarHeight);
    painter.fillRect(bar, QColor(236, 236, 236, 235));
    painter.setPen(QColor(0, 0, 0, 40));
    painter.drawLine(bar.bottomLeft(), bar.bottomRight());
    QFont font("DejaVu Sans");
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(bar.adjusted(16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromStdString(scene.frontmostName));
    // Without a status item the bar shows only the frontmost name. With its menu open, the item
    // first gets a translucent rounded highlight.
    if (!scene.statusItem) return;
    const QRectF item = toQRect(statusItemFrame(scene));
    if (!scene.statusMenu.empty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawRoundedRect(item.adjusted(0, 2, 0, -2), 4, 4);
    }
    // A template image: the menu bar draws its shape in the text colour.
    QImage image(scene.statusItemImage);
    // An image that fails to load leaves the item as just its highlight, if it has one.
    if (image.isNull()) return;
    // Converting to premultiplied ARGB gives the image an alpha channel and a format QPainter can
    // paint into.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter tint(&image);
    // SourceIn keeps each pixel's alpha but takes the fill's colour, so the image's shape becomes
    // a solid silhouette in the menu bar's text colour.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(image.rect(), QColor(30, 30, 30));
    tint.end();
    // Fits the image into 16×16 without distortion and centres it on the item; a 32×24 image, for
    // example, is drawn at 16×12.
    const QSizeF size = QSizeF(image.size()).scaled(16, 16, Qt::KeepAspectRatio);
    painter.drawImage(QRectF(item.center() - QPointF(size.width() / 2, size.height() / 2), size),
                      image);
}

// These sizes are also used by statusMenuItemFrame, so painted rows and clickable rows coincide.
constexpr double menuWidth = 260;
constexpr double menuRowHeight = 22;
constexpr double menuSeparatorHeight = 11;
constexpr double menuPadding = 5;

void paintStatusMenu(QPainter& painter, const Scene& scene) {
    if (scene.statusMenu.empty()) return;
    const Rect first = statusMenuItemFrame(scene, 0);
    const Rect last = statusMenuItemFrame(scene, scene.statusMenu.size() - 1);
    // The menu spans from the first row's top to the last row's bottom, with menuPadding added on
    // every side, so it is menuWidth + 10 pixels wide.
    const QRectF menu(first.origin.x - menuPadding, first.origin.y - menuPadding,
                      menuWidth + 2 * menuPadding, last.maxY() - first.minY() + 2 * menuPadding);
    painter.setPen(Qt::NoPen);
    // Eight translucent rounded rectangles, each larger than the last and shifted 3 px down,
    // overlap into a shadow that darkens toward the menu.
    for (int i = 8; i > 0; --i) {
        painter.setBrush(QColor(0, 0, 0, 9));
        painter.drawRoundedRect(menu.adjusted(-i, -i + 3, i, i + 3), 6 + i, 6 + i);
    }
    painter.setBrush(QColor(246, 246, 246));
    painter.setPen(QColor(0, 0, 0, 60));
    painter.drawRoundedRect(menu, 6, 6);
    QFont font("DejaVu Sans");
    font.setPixelSize(13);
    painter.setFont(font);
    for (std::size_t i = 0; i < scene.statusMenu.size(); ++i) {
        const QRectF row = toQRect(statusMenuItemFrame(scene, i));
        // A "---" row is a separator: a line inset 8 px from each side, with no text.
        if (scene.statusMenu[i] == "---") {
            painter.setPen(QColor(0, 0, 0, 40));
            painter.drawLine(QPointF(row.left() + 8, row.center().y()),
                             QPointF(row.right() - 8, row.center().y()));
            continue;
        }
        painter.setPen(QColor(20, 20, 20));
        painter.drawText(row.adjusted(14, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                         QString::fromStdString(scene.statusMenu[i]));
    }
}

// The three lights sit 16, 36 and 56 px from the left edge with a 6 px radius. An inactive window
// gets grey lights and a grey title.
void paintTitleBar(QPainter& painter, const QRectF& titleBar, const QString& title, bool active) {
    const QColor lights[] = {QColor(255, 95, 86), QColor(255, 189, 46), QColor(39, 201, 63)};
    for (int i = 0; i < 3; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(active ? lights[i] : QColor(205, 205, 205));
        painter.drawEllipse(QPointF(titleBar.left() + 16 + i * 20, titleBar.center().y()), 6, 6);
    }
    QFont font("DejaVu Sans");
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(active ? QColor(40, 40, 40) : QColor(150, 150, 150));
    painter.drawText(titleBar, Qt::AlignCenter, title);
}

void paintFrame(QPainter& painter, const AppWindow& app) {
    // The frame comes from the editor's own layout, the same one paintText uses to place the glyph
    // grid.
    const Rect& window = app.editor->layout().window;
    const QRectF frame = toQRect(window);
    // A soft shadow, then the window body with a title bar.
    for (int i = 6; i > 0; --i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 10));
        painter.drawRoundedRect(frame.adjusted(-i, -i + 4, i, i + 4), 10 + i, 10 + i);
    }
    QPainterPath body;
    body.addRoundedRect(frame, 10, 10);
    painter.fillPath(body, QColor(246, 246, 246));
    // The frontmost window's outline is drawn darker than the others.
    painter.setPen(QColor(0, 0, 0, app.frontmost ? 90 : 50));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(body);

    paintTitleBar(painter, QRectF(frame.left(), frame.top(), frame.width(), titleBarHeight),
                  QString::fromStdString(app.title), app.frontmost);
}

void paintAddressBar(QPainter& painter, const AppWindow& app) {
    const Rect& window = app.editor->layout().window;
    const Rect& page = app.editor->layout().scrollArea;
    // The field fills the gap between the title bar and the page, inset 6 px at top and bottom and
    // 80 px at each side. For the browser layout the runner sets (window y 260, page y 328), top
    // is 288, the field starts at y 294 and is 28 px high.
    const double top = window.origin.y + titleBarHeight;
    const QRectF field(window.origin.x + 80, top + 6, window.size.width - 160,
                       page.origin.y - top - 12);
    painter.setPen(QColor(0, 0, 0, 40));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(field, 7, 7);
    QFont font("DejaVu Sans");
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(QColor(60, 60, 60));
    painter.drawText(field.adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromStdString(app.address.value_or("")));
}

// The text on the editor's glyph grid: each user-perceived character starts in the cell of its
// first UTF-16 code unit, a line break moves to the next row.
void paintText(QPainter& painter, const AppWindow& app) {
    const SimTextEditor::Layout& layout = app.editor->layout();
    painter.fillRect(toQRect(layout.scrollArea), Qt::white);
    const QString text = QString::fromStdString(app.editor->text());
    const Range selection = app.editor->selection();

    // One cell per UTF-16 code unit, so a surrogate pair spans two columns. The extra cell after
    // the last unit is where a caret at the end of the text goes.
    std::vector<QPointF> cells;  // the top-left corner of each code unit's cell
    cells.reserve(static_cast<std::size_t>(text.size()) + 1);
    int line = 0;
    int column = 0;
    // For "ab\nc", for example, a and b take columns 0 and 1 of row 0 and the newline takes column
    // 2. c takes column 0 of row 1, and the end cell is column 1 of row 1.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        cells.emplace_back(
            layout.textArea.origin.x + layout.inset.width + column * layout.glyph.width,
            layout.textArea.origin.y + layout.inset.height + line * layout.glyph.height);
        if (i == text.size()) break;
        if (text[i] == u'\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    const QSizeF glyph(layout.glyph.width, layout.glyph.height);
    // Highlights the cell of each selected code unit, skipping newlines and any position past the
    // end of the text.
    for (qsizetype i = selection.location; i < selection.location + selection.length; ++i) {
        if (i < text.size() && text[i] != u'\n') {
            painter.fillRect(QRectF(cells[static_cast<std::size_t>(i)], glyph),
                             QColor(179, 215, 255));
        }
    }

    QFont font("DejaVu Sans Mono");
    font.setPixelSize(13);
    QFont emojiFont("Noto Color Emoji");
    emojiFont.setPixelSize(15);
    painter.setPen(QColor(20, 20, 20));
    // Draws each grapheme cluster starting at its first code unit's cell. The cell is as wide as
    // the cluster's code units plus 4 px, so a combined glyph is not clipped.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        graphemes.setPosition(start);
        qsizetype end = graphemes.toNextBoundary();
        // toNextBoundary returns -1 when no boundary follows; the rest of the text is then taken
        // as one cluster.
        if (end < 0) end = text.size();
        const QString cluster = text.mid(start, end - start);
        if (cluster != QStringLiteral("\n")) {
            const QRectF cell(cells[static_cast<std::size_t>(start)],
                              QSizeF(layout.glyph.width * static_cast<double>(end - start) + 4,
                                     layout.glyph.height));
            // Emoji get the colour font at the height of a line, so they read as in an editor.
            const bool emoji = cluster.toUcs4().front() >= 0x2000;
            painter.setFont(emoji ? emojiFont : font);
            painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, cluster);
        }
        start = end;
    }

    // The caret shows only with an empty selection and in the frontmost window: a 1.5 px bar at
    // the location's cell. The location is clamped into [0, size] so it always indexes an existing
    // cell.
    if (selection.length == 0 && app.frontmost) {
        const auto index =
            static_cast<std::size_t>(std::clamp<std::int64_t>(selection.location, 0, text.size()));
        painter.fillRect(QRectF(cells[index], QSizeF(1.5, layout.glyph.height)),
                         QColor(0, 122, 255));
    }
}

void paintQuillopWindow(QPainter& painter, const QuillopWindow& window) {
    // The widget's geometry is its content area in screen coordinates; decoration is drawn outside
    // it, above and around.
    const QRectF frame = window.widget->geometry();
    if (window.decorated) {
        // A decorated window's body extends titleBarHeight above the widget. It holds a title bar
        // with the widget's title, always drawn as active.
        const QRectF outer = frame.adjusted(0, -titleBarHeight, 0, 0);
        painter.setPen(Qt::NoPen);
        for (int i = 8; i > 0; --i) {
            painter.setBrush(QColor(0, 0, 0, 9));
            painter.drawRoundedRect(outer.adjusted(-i, -i + 4, i, i + 4), 10 + i, 10 + i);
        }
        QPainterPath body;
        body.addRoundedRect(outer, 10, 10);
        painter.fillPath(body, QColor(236, 236, 236));
        paintTitleBar(painter, QRectF(outer.topLeft(), QSizeF(outer.width(), titleBarHeight)),
                      window.widget->windowTitle(), true);
    }
    if (window.framed) {
        painter.setPen(Qt::NoPen);
        for (int i = 8; i > 0; --i) {
            painter.setBrush(QColor(0, 0, 0, 9));
            painter.drawRoundedRect(frame.adjusted(-i, -i + 3, i, i + 3), 6 + i, 6 + i);
        }
    }
    // grab renders the widget as it currently looks. It is placed at the widget's screen position,
    // over any decoration and shadow.
    painter.drawPixmap(frame.topLeft(), window.widget->grab());
    if (!window.framed) return;
    painter.setPen(QColor(0, 0, 0, 70));
    painter.setBrush(Qt::NoBrush);
    // The hairline outline is drawn half a pixel outside the widget so that it does not cover its
    // edge pixels.
    painter.drawRect(frame.adjusted(-0.5, -0.5, 0.5, 0.5));
}

}  // namespace

Rect statusItemFrame(const Scene& scene) {
    // The item sits 140 px from the screen's right edge and is menuBarHeight + 4 wide. With the
    // default 1920-wide screen and 25 px bar, that is a 29×25 box at x 1780.
    return {{scene.screen.width - 140, 0}, {scene.menuBarHeight + 4, scene.menuBarHeight}};
}

QRect closeButtonFrame(const QWidget& window) {
    const QPoint topLeft = window.geometry().topLeft();
    // For a widget at (100, 200) this gives (110, 180, 12×12), centred at (116, 186). That is the
    // first light paintTitleBar draws: 16 px in, in the middle of the title bar spanning y
    // 172–200.
    return QRect(topLeft.x() + 10, topLeft.y() - static_cast<int>(titleBarHeight) + 8, 12, 12);
}

Rect statusMenuItemFrame(const Scene& scene, std::size_t index) {
    const Rect item = statusItemFrame(scene);
    // Rows start 2 px below the item plus the padding, and each earlier row adds its own height.
    // With the default scene, row 0 is at y 32, and row 2 after "A" and "---" is at 32 + 22 + 11 =
    // 65.
    double y = item.maxY() + 2 + menuPadding;
    for (std::size_t i = 0; i < index && i < scene.statusMenu.size(); ++i) {
        y += scene.statusMenu[i] == "---" ? menuSeparatorHeight : menuRowHeight;
    }
    // An index past the end gets a row-height frame just below the last row.
    const bool separator = index < scene.statusMenu.size() && scene.statusMenu[index] == "---";
    // The menu is left-aligned with the item unless that would push it off the screen. On the
    // default screen, 1920 − 260 − 10 = 1650 is less than 1780, so x is 1650.
    const double x = std::min(item.origin.x, scene.screen.width - menuWidth - 2 * menuPadding);
    return {{x, y}, {menuWidth, separator ? menuSeparatorHeight : menuRowHeight}};
}

QImage paintScene(const Scene& scene) {
    QImage image(static_cast<int>(scene.screen.width), static_cast<int>(scene.screen.height),
                 QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Order matters because each layer covers the ones before it. The menu bar is painted after
    // the application windows, and Quillop's windows are painted last.
    paintDesktop(painter, scene);
    for (const AppWindow& app : scene.apps) {
        paintFrame(painter, app);
        if (app.address) paintAddressBar(painter, app);
        paintText(painter, app);
    }
    paintMenuBar(painter, scene);
    paintStatusMenu(painter, scene);
    for (const QuillopWindow& window : scene.quillop) paintQuillopWindow(painter, window);
    return image;
}

}  // namespace quillop::demo
