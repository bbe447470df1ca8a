// The File menu's maintenance of the data tree: backup and restore of a
// folder (refused while a job is open) and renaming and deleting folders
// and jobs.
#include <QAction>
#include <QApplication>

#include "main/create_folder_form.h"
#include "main/main_window.h"
#include "maintenance/forms/backup_folder_form.h"
#include "maintenance/forms/folder_maintenance_forms.h"
#include "maintenance/forms/job_maintenance_forms.h"
#include "maintenance/forms/restore_folder_form.h"
#include "shared/user_messages.h"
#include "store/open_job.h"

namespace kv {

// The job is written before the check, so even a refused backup leaves its changes saved.
void TfrmMain::BackUpFolderClick() {
  WriteJobFirstIfUnsaved();
  if (openJob_.IsOpen()) {
    ShowErrorMessage(
        "Sorry...folders cannot be backed up when a job is open.  Close this job, and try again.");
    return;
  }
  TfrmBackup1 dialog(openJob_.RootDir, this);
  dialog.exec();
}

void TfrmMain::RestoreFolderClick() {
  WriteJobFirstIfUnsaved();
  if (openJob_.IsOpen()) {
    ShowErrorMessage(
        "Sorry...folders cannot be restored when a job is open.  Close this job, and try again.");
    return;
  }
  TfrmRestore1 dialog(openJob_.RootDir, this);
  // The restore form calls this while it runs, which keeps the captured dialog alive. Both indexes
  // go in as the starting selection and come back as the new dialog left them, so the form must
  // read them again after the call.
  dialog.CreateNewFolder = [this, &dialog](int& folderIndex, int& jobIndex) {
    TCreateNewFolderDialog create(openJob_.RootDir, &dialog);
    create.DefaultSelectionFolderIndex = folderIndex;
    create.DefaultSelectionJobIndex = jobIndex;
    create.exec();
    folderIndex = create.DefaultSelectionFolderIndex;
    jobIndex = create.DefaultSelectionJobIndex;
  };
  dialog.exec();
}

void TfrmMain::RenameFolderClick() {
  WriteJobFirstIfUnsaved();
  // The form gets the slot itself, which holds the open job's folder and job.
  TRenameFolderForm dialog(openJob_.RootDir, openJob_.FolderAndJobSlots[kOpenJobSlot], this);
  dialog.exec();
}

void TfrmMain::RenameJobClick() {
  WriteJobFirstIfUnsaved();
  {
    TRenameJobForm dialog(openJob_.RootDir, openJob_.FolderAndJobSlots[kOpenJobSlot], this);
    dialog.exec();
  }
  // The open job may be the one renamed, so the caption is built again, after the dialog has been
  // destroyed. With no job open the caption is left alone.
  if (openJob_.IsOpen()) SetJobCaption();
}

void TfrmMain::DeleteFolderClick() {
  TDeleteFolderForm dialog(openJob_.RootDir, openJob_.Slot(kOpenJobSlot), this);
  dialog.exec();
}

void TfrmMain::DeleteJobClick() {
  // The form is told which job slot 1 holds.
  TDeleteJobForm dialog(openJob_.RootDir, openJob_.Slot(kOpenJobSlot), this);
  dialog.exec();
}

}  // namespace kv
