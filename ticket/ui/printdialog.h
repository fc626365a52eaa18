// The print dialog of every window that prints. Qt's own print dialog tests the output file
// a user typed by opening it for writing when OK is pressed, before exec() returns: were it
// a file of the program's live database, that open and close would end SQLite's locks for
// the whole process. The dialog shown here refuses those files itself, before Qt's test.
#pragma once

class QPrintDialog;

namespace hall {

// Shows `dialog` modally and gives its result (QDialog::Accepted or Rejected). While it is
// shown, its file dialogs and file lists read none of the files they list
// (NameOnlyFileDialogs), and OK with Print to File and an output file that is one of the
// program's open database files or a companion of one (LiveDatabaseOf: a link and another
// name of it too, a relative name as Qt's test and the printer read it) shows the refusal
// (RefusedAsLiveDatabase) and leaves the dialog open: nothing opened that file. The printer
// it was made with is checked once more after it, whatever set its file.
int ExecPrintDialog(QPrintDialog &dialog);

// Loads now what the first print dialog of a run would otherwise load while the program's
// thread waits for it (on the machine of the benchmark, about 140 ms against 10 ms for each
// later one): a dialog shown where no one sees it. The main program calls it before the
// hall runs; it blocks its caller for as long as that first dialog would (0.1 to 0.3 s).
void PreparePrinting();

} // namespace hall
