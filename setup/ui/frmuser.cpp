// The operator list.
#include "setup/ui/frmuser.h"

#include "ui_frmuser.h"

#include "engine/db/database.h"
#include "engine/db/dbnames.h"
#include "engine/db/dbwork.h"
#include "engine/db/users.h"
#include "setup/gridproxy.h"
#include "setup/operators.h"
#include "setup/queuegrids.h"
#include "setup/recordsmodel.h"
#include "setup/ui/frmedituser.h"
#include "setup/ui/gridview.h"
#include "setup/ui/maintenancebox.h"

#include <QHeaderView>
#include <QShowEvent>

namespace hall {

frmUser::frmUser(Database &db, const UniVniTable &uniVni, QWidget *parent, bool descriptions)
    : QDialog(parent), m_ui(new Ui::frmUser), m_db(db), m_uniVni(uniVni),
      m_descriptions(descriptions)
{
    m_ui->setupUi(this);
    // Rows flow from m_users through the GridProxy to the table. The list is not read here;
    // showEvent reads it.
    m_users = MakeOperatorsModel(this, descriptions);
    m_proxy = new GridProxy(uniVni, this);
    m_proxy->setSourceModel(m_users);
    QTableView *list = m_ui->hFlxUsers;
    list->setModel(m_proxy);
    // Each row is as tall as the font plus 8 pixels.
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 8);
    list->horizontalHeader()->setHighlightSections(false);
    ShowColumns(list, DescribeOperatorsGrid(*m_proxy, *m_users));
    list->horizontalHeader()->setStretchLastSection(true);
    connect(m_ui->cmdAdd, &QPushButton::clicked, this, &frmUser::OnAdd);
    connect(m_ui->cmdSave, &QPushButton::clicked, this, &frmUser::OnChange);
    connect(m_ui->cmdDelete, &QPushButton::clicked, this, &frmUser::OnDelete);
    connect(m_ui->cmdRefresh, &QPushButton::clicked, this, &frmUser::LoadUserGrid);
}

frmUser::~frmUser()
{
    delete m_ui;
}

void frmUser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show from the window system, such as restoring from minimized, keeps the list
    // as it was.
    if (!event->spontaneous())
        LoadUserGrid();
}

void frmUser::LoadUserGrid()
{
    // The position is kept across the reread. With 5 rows and row 4 current, a list read again
    // with 4 rows selects row 3.
    const int row = std::max(CurrentRow(m_ui->hFlxUsers), 0);
    std::vector<QSqlRecord> rows;
    // After a failed read, the rows returned are still set.
    if (!ReadOperators(m_db, rows, m_descriptions))
        ShowCritical(this, usertext::kReadFailed);
    m_users->SetRows(std::move(rows));
    m_ui->hFlxUsers->resizeColumnsToContents();
    SelectRow(m_ui->hFlxUsers, std::min(row, m_users->rowCount() - 1));
}

frmEditUser &frmUser::EditDialog()
{
    // One dialog, owned by this window, serves both add and change, so its texts are set before
    // each exec.
    if (m_edit == nullptr)
        m_edit = new frmEditUser(m_uniVni, this, m_descriptions);
    return *m_edit;
}

int frmUser::SelectedRow() const
{
    if (m_users->rowCount() == 0)
        return -1;
    return std::max(CurrentRow(m_ui->hFlxUsers), 0);
}

bool frmUser::TypedUserId(int16_t &id)
{
    if (ParseUserId(EditDialog().UserIdText(), id))
        return true;
    ShowExclamation(this, usertext::kInvalidId);
    return false;
}

bool frmUser::Stored(OperatorWrite result)
{
    switch (result) {
    case OperatorWrite::DuplicateId:
        ShowExclamation(this, usertext::kDuplicate);
        return false;
    case OperatorWrite::Failed:
        ShowCritical(this, usertext::kSaveFailed);
        return false;
    case OperatorWrite::Written:
    // Gone counts as stored, so the caller reads the list again.
    case OperatorWrite::Gone:
        break;
    }
    return true;
}

void frmUser::OnAdd()
{
    frmEditUser &edit = EditDialog();
    edit.SetTexts({}, {}, {});
    edit.exec();
    int16_t id = 0;
    // An EditResult of 1 means the user confirmed the dialog.
    if (edit.EditResult() != 1 || !TypedUserId(id))
        return;
    OperatorWrite result = OperatorWrite::Failed;
    // The lambda's bool only tells SavedOnFreshSession whether the write failed. The full outcome
    // is kept in result for Stored, so a duplicate id still reaches its warning.
    SavedOnFreshSession(m_db, [&] {
        result =
            AddOperator(m_db, id, edit.NameBytes(), edit.PasswordText(), edit.DescriptionBytes());
        return result != OperatorWrite::Failed;
    });
    if (!Stored(result))
        return;
    LoadUserGrid();
    // Selects the last row of the list as it was read again.
    SelectRow(m_ui->hFlxUsers, m_users->rowCount() - 1);
}

void frmUser::OnChange()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // The row's DbId is taken before the dialog opens, so the write targets the row that was
    // chosen.
    const int32_t dbId = ValueInt(m_users->Value(row, Field(col::DbId)), 0);
    frmEditUser &edit = EditDialog();
    auto shown = [this, row](const char *field) {
        const int column = m_users->fieldIndex(Field(field));
        // Name and description come through the proxy, as the grid shows them. A missing column,
        // such as a description in a database without one, gives an empty text.
        return column < 0 ? QString() : m_proxy->index(row, column).data().toString();
    };
    edit.SetTexts(m_users->Value(row, Field(col::UserId)).toString(), shown(col::UserName),
                  shown(col::UserDesc));
    edit.exec();
    int16_t id = 0;
    if (edit.EditResult() != 1 || !TypedUserId(id))
        return;
    // Gone (deleted meanwhile): nothing written, and the list read again shows it.
    OperatorWrite result = OperatorWrite::Failed;
    SavedOnFreshSession(m_db, [&] {
        result = ChangeOperator(m_db, dbId, id, edit.NameBytes(), edit.PasswordText(),
                                edit.DescriptionBytes());
        return result != OperatorWrite::Failed;
    });
    if (Stored(result))
        LoadUserGrid();
}

void frmUser::OnDelete()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    const int32_t dbId = ValueInt(m_users->Value(row, Field(col::DbId)), 0);
    if (!AskYesNo(this, DeleteUserQuestion(m_users->Value(row, Field(col::UserId)).toString())))
        return;
    // The list is read again whether or not the delete succeeded.
    if (!SavedOnFreshSession(m_db, [&] { return DeleteOperator(m_db, dbId); }))
        ShowCritical(this, usertext::kDeleteFailed);
    LoadUserGrid();
}

} // namespace hall
