// The window "Operator List": the counter operators of table Users, added, changed and
// deleted one at a time through "Edit User"; in the later build each with its description
// (Users.UserDesc, which only the later build's database has). A set password shows as "****" (the
// stored hash does not tell its length); on "&Change" an empty password box keeps the stored one.
// The engine looks an operator up in the table at each transfer, so nothing needs reading again
// when the window closes.
#pragma once

#include <QDialog>

namespace Ui {
class frmUser;
}

namespace hall {

class Database;
class GridProxy;
class RecordsModel;
class frmEditUser;
enum class OperatorWrite;
struct UniVniTable;

class frmUser : public QDialog
{
    Q_OBJECT

public:
    // `db` and `uniVni` must outlive the window. Every showing reads the list afresh.
    // `descriptions`: the profile's operatorDescriptions.
    frmUser(Database &db, const UniVniTable &uniVni, QWidget *parent = nullptr,
            bool descriptions = false);
    ~frmUser() override;

    // Reads the operators into the list.
    void LoadUserGrid();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OnAdd();
    void OnChange();
    void OnDelete();
    // The dialog, made at its first use and kept.
    frmEditUser &EditDialog();
    // The list's current row, else its first; -1 when it is empty.
    int SelectedRow() const;
    // The ID typed in the dialog; false (the warning shown) when it is not a whole number.
    bool TypedUserId(int16_t &id);
    // Shows why a write stored nothing (a duplicate number, a failure); true when the list
    // should be read again.
    bool Stored(OperatorWrite result);

    Ui::frmUser *m_ui = nullptr;
    Database &m_db;
    const UniVniTable &m_uniVni;
    RecordsModel *m_users = nullptr;
    GridProxy *m_proxy = nullptr;
    frmEditUser *m_edit = nullptr;
    bool m_descriptions = false;
};

} // namespace hall
