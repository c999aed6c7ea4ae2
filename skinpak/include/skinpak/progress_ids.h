// Resource ids of the progress dialog and of the settings' messages.
#pragma once

#define IDD_PROGRESS 111
#define IDC_PROGRESS_LABEL 1011
#define IDC_PROGRESS_BAR 1012

// Shown where passwords would be saved when the codec has no key.
#define IDS_PASSWORD_SAVING_DISABLED 60000
