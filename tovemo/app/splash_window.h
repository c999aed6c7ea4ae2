// The borderless picture shown while the start-up job runs: the splash
// bitmap with the title, version and copyright labels, a step label and a
// progress bar that follow the job, whose progress sink it is. Fades in
// when shown and out when the job finishes; the window is destroyed then,
// the object lives on.
#pragma once

#include <windows.h>

#include <string>

#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "operation.h"
#include "progress_sink.h"
#include "winkit/subclass.h"
#include "winkit/window_impl.h"

namespace tovemo {

// A label over the splash bitmap: no background of its own, and a new text
// repaints the bitmap under it first.
class SplashLabel : public winkit::SubclassedWindow {
 public:
  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  LRESULT OnCtlColor(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnSetText(UINT, WPARAM, LPARAM, bool&);
};

class SplashWindow : public winkit::WindowImpl<SplashWindow>, public ProgressSink {
 public:
  static constexpr DWORD kFadeIn = 0x1;
  static constexpr DWORD kFadeOut = 0x2;
  static constexpr DWORD kOptions = 0x7;
  static constexpr int kStepLabelId = 1001;
  static constexpr int kProgressId = 1002;
  static constexpr UINT_PTR kStartTimerId = 1;

  explicit SplashWindow(ProgramHost& host);
  ~SplashWindow() override;
  SplashWindow(const SplashWindow&) = delete;
  SplashWindow& operator=(const SplashWindow&) = delete;

  static winkit::WindowClassInfo ClassInfo() {
    return {L"TovemoSplashWindow", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_WINDOW + 1, IDC_ARROW};
  }

  HWND Create(const std::wstring& title);
  // Bitmap 112 of the resource module; the window takes its size (no move).
  bool SetBitmap();
  // Texts and places of the three fixed labels and the step label and bar.
  void PlaceControls(const std::wstring& title, const std::wstring& version, const std::wstring& copyright);
  // Centres the window and shows it (fading in where the system can).
  void Show();
  // Hides (fading out where the system can) and destroys the window.
  void Close();

  // The progress sink: the display of the job's progress.
  HWND GetWindow() override { return m_hwnd; }
  void Reset() override;
  void StartTask(int totalUnits) override;
  void AddProgress(int units) override;
  // Fills the bar, empties the step label, then closes the splash.
  void FinishTask() override;
  void LabelsChanged() override { ShowLabels(TaskLabel(), StepLabel()); }
  // "<task>: <step>", either alone, or string 40012 when both are empty.
  void ShowLabels(const std::wstring& taskLabel, const std::wstring& stepLabel);
  static std::wstring LabelText(const std::wstring& taskLabel, const std::wstring& stepLabel);

  // Keeps the operation, shows the splash and runs the operation on this
  // thread with the splash as its sink; its final status is then
  // GetResultStatus(). It runs once: a tick of the splash's start timer
  // runs an operation that has not started yet, and every other tick
  // (another id, or one that arrives while the operation pumps messages)
  // does nothing.
  void Run(IOperation* operation);
  bool JobStarted() const { return m_jobStarted; }

  HWND StepLabelWindow() const { return GetDlgItem(m_hwnd, kStepLabelId); }
  HWND ProgressBar() const { return GetDlgItem(m_hwnd, kProgressId); }
  HWND Label(int index) const { return m_labels[index].Handle(); }
  // The splash's size: its bitmap's (made for 96 DPI) at the system DPI.
  SIZE BitmapSize() const { return m_bitmapSize; }

  bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  LRESULT OnCreate(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnDestroy(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnPaint(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnPrintClient(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, bool&);
  LRESULT OnTimer(UINT, WPARAM, LPARAM, bool&);

  void Paint(HDC dc);
  void LogLabels(const std::wstring& stepText) const;
  void SetMarquee(bool on);
  void Animate(DWORD ms, DWORD flags, int fallbackShow);

  typedef BOOL(WINAPI* AnimateWindowProc)(HWND, DWORD, DWORD);

  SplashLabel m_labels[4];  // title, version, copyright, step label
  HBITMAP m_bitmap = nullptr;
  SIZE m_bitmapSize = {0, 0};
  SIZE m_artSize = {0, 0};  // the bitmap's own
  HFONT m_labelFont = nullptr;
  AnimateWindowProc m_animateWindow = nullptr;
  HANDLE m_event = nullptr;
  kelcore::InterfacePtr<IOperation> m_operation;
  bool m_jobStarted = false;
};

}  // namespace tovemo
