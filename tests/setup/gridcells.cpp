// The cells of the configuration grids in the window tests.
#include "tests/setup/gridcells.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace hall::test {

// Scans the columns left to right and compares each horizontal header's text with `caption`, so
// the first match wins when captions repeat. A miss records a non-fatal test failure and still
// returns -1, so the calling test goes on.
int CaptionColumn(QTableView *view, const QString &caption)
{
    for (int c = 0; c < view->model()->columnCount(); ++c) {
        if (view->model()->headerData(c, Qt::Horizontal).toString() == caption)
            return c;
    }
    ADD_FAILURE() << "no column " << caption.toStdString();
    return -1;
}

// Looks the column up by caption and returns the cell's display text. A `row` past the last one
// gives an empty string rather than a failure.
QString CellText(QTableView *view, int row, const char *caption)
{
    return view->model()
        ->index(row, CaptionColumn(view, QString::fromLatin1(caption)))
        .data()
        .toString();
}

void TypeIntoCell(QTableView *view, int row, const char *caption, const QString &text)
{
    const QModelIndex index =
        view->model()->index(row, CaptionColumn(view, QString::fromLatin1(caption)));
    // The cell is made current first, so the grid's own editing path sees the same current cell a
    // person's click would give.
    view->setCurrentIndex(index);
    if (view->indexWidget(index) == nullptr) // a new row opens its first cell itself
        view->edit(index);
    // Read again after `edit`, because `edit` is what puts an editor on a cell that had none.
    QWidget *editor = view->indexWidget(index);
    ASSERT_NE(editor, nullptr) << caption;
    // A line editor is emptied so the typed text replaces the old value instead of being added to
    // it. Other editors keep their content.
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->clear();
    // Each character goes in as its own key press that carries the character as text. For "Mỵ",
    // 'M' gets its ASCII key code and 'ỵ' gets key code 0, so the editor must take it from the
    // text.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress,
                        c.unicode() < 0x80 ? QTest::asciiToKey(char(c.unicode())) : 0,
                        Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &press);
    }
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits the text from a queued call.
    QCoreApplication::processEvents();
}

void DragRowOnto(QTableView *source, int row, QWidget *target)
{
    // Column 0 stands for the whole row, and the model must allow dragging it, as a mouse drag
    // would need.
    const QModelIndex index = source->model()->index(row, 0);
    ASSERT_TRUE(source->model()->flags(index) & Qt::ItemIsDragEnabled);
    // No real drag runs, so this function owns the mime data and frees it after both events have
    // been delivered.
    std::unique_ptr<QMimeData> mime(source->model()->mimeData({index}));
    ASSERT_NE(mime, nullptr);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // The drop is sent only when the target accepted the enter event, as with a real drag. The
    // drop's own acceptance is not checked here.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

} // namespace hall::test
