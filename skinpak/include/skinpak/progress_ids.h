// Resource ids of the progress dialog and of the settings' messages.
#pragma once

#define IDD_PROGRESS 111
#define IDC_PROGRESS_LABEL 1011
#define IDC_PROGRESS_BAR 1012

// The labels of the operations the progress dialog runs
#define IDS_TASK_SYNCHRONIZE 43013
#define IDS_TASK_UPDATE_CATEGORY 43015
#define IDS_TASK_CHECK_ALBUM_FOLDER 43016
#define IDS_TASK_MOVE_ALBUM 43017
#define IDS_TASK_COLLAGE 42525

// Shown where passwords would be saved when the codec has no key.
#define IDS_PASSWORD_SAVING_DISABLED 60000
