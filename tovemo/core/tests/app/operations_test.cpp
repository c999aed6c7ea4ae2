// The operations: the framework glue, the operation base's forwarding and
// cancellation, the one-call operations against a real repository, and the
// collage job over real picture files.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "app_environment.h"
#include "collage_job.h"
#include "framework_glue.h"
#include "kelhelpers/strings.h"
#include "one_call_operations.h"
#include "recording_monitor.h"
#include "test_repository.h"

namespace {

using apptest::RecordingMonitor;
using StringList = std::vector<std::string>;

// Checks operations from the outside, by the result they return and what they leave behind in a
// monitor, a repository or an image. A RecordingMonitor takes the place of the progress display:
// it keeps events and added units in order and can ask for a cancel after a set amount of
// progress. StepOperation gives OperationBase a body that is easy to count, while the two fixtures
// supply a real repository and a folder of generated pictures. Many operations run a second time
// or in a variant with a null monitor or null target, where the result code is the only report.
int32 Severity(IStatus* status) {
  int32 severity = -1;
  EXPECT_EQ(status->GetSeverity(&severity), KEL_OK);
  return severity;
}

qvresult Code(IStatus* status) {
  qvresult code = 1;
  EXPECT_EQ(status->GetCode(&code), KEL_OK);
  return code;
}

// A cancel is a failure code but has a severity of its own, and a positive code such as 1 still
// counts as success.
TEST(FrameworkGlue, StatusesMonitorsAndSubMonitors) {
  struct Case {
    qvresult code;
    int32 severity;
  } cases[] = {{KEL_OK, KEL_STATUS_OK}, {1, KEL_STATUS_OK}, {KEL_E_CANCELLED, KEL_STATUS_CANCEL},
               {KEL_E_FAIL, KEL_STATUS_ERROR}, {KEL_E_OUTOFMEMORY, KEL_STATUS_ERROR}};
  for (const Case& c : cases) {
    kelcore::InterfacePtr<IStatus> status = tovemo::StatusFromResult(c.code);
    ASSERT_TRUE(status);
    EXPECT_EQ(Severity(status.Get()), c.severity) << std::hex << c.code;
    // The code is compared for errors only; for success and cancel the test leaves open which code
    // the status carries.
    if (c.severity == KEL_STATUS_ERROR) {
      EXPECT_EQ(Code(status.Get()), c.code);
    }
  }

  RecordingMonitor parent;
  kelcore::InterfacePtr<IProgressMonitor> same = tovemo::MonitorOrNull(&parent);
  EXPECT_EQ(same.Get(), &parent);
  kelcore::InterfacePtr<IProgressMonitor> null = tovemo::MonitorOrNull(nullptr);
  ASSERT_TRUE(null);
  // Starts at 1 so that the 0 checked below must have been written by the null monitor.
  int32 cancel = 1;
  EXPECT_EQ(null->GetCancelRequested(&cancel), KEL_OK);
  EXPECT_EQ(cancel, 0);

  // A sub-monitor stands for its share of the parent's units.
  kelcore::InterfacePtr<IProgressMonitor> sub = tovemo::CreateSubMonitor(&parent, 100, 1);
  ASSERT_TRUE(sub);
  EXPECT_NE(sub.Get(), &parent);
  KEL::LocalString label("sub");
  EXPECT_EQ(sub->StartTask(&label.Get(), 10), KEL_OK);
  // Only 5 of the task's 10 units are reported, half of the sub-monitor's share. FinishMonitor has
  // to hand the rest to the parent, which is why the sum below is 100, and it clears the pointer
  // as well.
  EXPECT_EQ(sub->AddProgress(5), KEL_OK);
  tovemo::FinishMonitor(sub);
  EXPECT_FALSE(sub);
  int total = 0;
  // Summed, because the way the 100 units are split over calls is left open.
  for (int units : parent.Added()) total += units;
  EXPECT_EQ(total, 100);
  // Even without a parent the caller gets a monitor it can call.
  EXPECT_TRUE(tovemo::CreateSubMonitor(nullptr, 100, 1));
}

// A body of a few steps, failing on request.
class StepOperation final : public tovemo::OperationBase {
 public:
  // failAt counts steps from 0; the default -1 never equals i, so the body runs to its end.
  explicit StepOperation(int steps, int failAt = -1, bool standardFailure = false)
      : m_steps(steps), m_failAt(failAt), m_standardFailure(standardFailure) {}
  int m_done = 0;

 protected:
  void Run() override {
    for (int i = 0; i < m_steps; ++i) {
      // The failure comes before Worked, so the failing step is neither reported nor counted in
      // m_done.
      if (i == m_failAt) {
        // A standard exception carries no result code, so Execute has to choose one; the COM error
        // below brings its own, which must come back unchanged.
        if (m_standardFailure) throw std::runtime_error("failed");
        KEL::ThrowComError(KEL_RESULT(0x80041234));
      }
      // A cancel leaves the loop from inside Worked by an exception, so m_done counts just the
      // steps that got past it.
      Worked(1);
      ++m_done;
    }
  }

 private:
  int m_steps, m_failAt;
  bool m_standardFailure;
};

TEST(OperationBase, ForwardsToItsMonitorAndStopsAtACancel) {
  {
    kelcore::InterfacePtr<StepOperation> operation(new StepOperation(5));
    EXPECT_EQ(operation->Execute(nullptr), KEL_OK) << "without a monitor nothing is asked";
    EXPECT_EQ(operation->m_done, 5);
    int32 cancel = 1;
    EXPECT_EQ(operation->GetCancelRequested(&cancel), KEL_OK);
    EXPECT_EQ(cancel, 0);
  }
  RecordingMonitor monitor;
  {
    // The first step adds a unit and is counted. The second adds its unit, then meets the cancel
    // and is not counted: two units in the monitor, but m_done is 1.
    monitor.m_cancelAfter = 2;
    kelcore::InterfacePtr<StepOperation> operation(new StepOperation(5));
    EXPECT_EQ(operation->Execute(&monitor), KEL_E_CANCELLED);
    EXPECT_EQ(operation->m_done, 1) << "the second step is its cancellation point";
    EXPECT_EQ(monitor.Added(), (std::vector<int>{1, 1}));
    // As a monitor it forwards to the held one, which stays held after Run.
    kelcore::InterfacePtr<IProgressMonitor> asMonitor;
    ASSERT_EQ(operation->QueryInterface(IProgressMonitor::kIID, asMonitor.ReceiveVoid()), KEL_OK);
    EXPECT_EQ(asMonitor->FinishTask(), KEL_OK);
    EXPECT_EQ(monitor.Events().back(), "finish");
    kelcore::InterfacePtr<tovemo::IOperation> asOperation;
    EXPECT_EQ(asMonitor->QueryInterface(tovemo::IOperation::kIID, asOperation.ReceiveVoid()), KEL_OK);
    // The cast selects the IOperation base, since different bases of one object can have different
    // addresses.
    EXPECT_EQ(asOperation.Get(), static_cast<tovemo::IOperation*>(operation.Get()));
  }
  // The inner block has ended, so the operation and both interface pointers taken from it are
  // gone; one reference more here would mean the operation leaked its hold on the monitor.
  EXPECT_EQ(monitor.m_refs, 1) << "released with the operation";
  kelcore::InterfacePtr<StepOperation> failing(new StepOperation(5, 2));
  EXPECT_EQ(failing->Execute(nullptr), KEL_RESULT(0x80041234));
  kelcore::InterfacePtr<StepOperation> standard(new StepOperation(5, 0, true));
  EXPECT_EQ(standard->Execute(nullptr), KEL_E_FAIL);
}

class OneCallOperations : public ::testing::Test {
 protected:
  // googletest builds a new fixture object for each test, so this member is constructed and
  // destroyed around every one.
  apptest::TestRepository m_repository;
};

TEST_F(OneCallOperations, LabelledOperationsLabelAndPassASubMonitor) {
  kelcore::InterfacePtr<repos::ICategory> category = m_repository.MakeCategory("Holidays");
  struct Case {
    // Keeps the operation alive through three runs in the loop: with a monitor, without one, and
    // through IOperation. None of them may use the operation up.
    kelcore::InterfacePtr<IRepositoryOperation> operation;
    const char* step;
  } cases[] = {
      {kelcore::InterfacePtr<IRepositoryOperation>(new tovemo::SynchronizeOperation(m_repository.Get())),
       "step Comparing the albums with their folders"},
      {kelcore::InterfacePtr<IRepositoryOperation>(new tovemo::CategoryViewOperation(category.Get())),
       "step Updating the category \"Holidays\""},
  };
  for (Case& c : cases) {
    RecordingMonitor monitor;
    ASSERT_EQ(c.operation->Run(&monitor), KEL_OK) << c.step;
    StringList events = monitor.Events();
    ASSERT_GE(events.size(), 2u);
    // The two spaces enclose an empty task name: the event is "start", the name, then the units.
    // The visible text comes with the step event that follows.
    EXPECT_EQ(events[0], "start  100");
    EXPECT_EQ(events[1], c.step);
    int total = 0;
    for (int units : monitor.Added()) total += units;
    EXPECT_LE(total, 100) << "the call had a 100-unit share";
    // A null monitor: labels and the call go to null monitors of their own.
    EXPECT_EQ(c.operation->Run(nullptr), KEL_OK);
    // One interface for both IDs.
    kelcore::InterfacePtr<tovemo::IOperation> asOperation;
    ASSERT_EQ(c.operation->QueryInterface(tovemo::IOperation::kIID, asOperation.ReceiveVoid()), KEL_OK);
    // Compared as void* because the static types differ; the addresses themselves must be equal.
    EXPECT_EQ(static_cast<void*>(asOperation.Get()), static_cast<void*>(c.operation.Get()));
    EXPECT_EQ(asOperation->Execute(nullptr), KEL_OK);
  }
}

TEST_F(OneCallOperations, CreateAndDeleteChangeTheRepositoryAndFailuresAreResults) {
  // Later counts are relative to this one, so categories the repository starts with do not matter.
  size_t before = m_repository.CategoryCount();
  kelcore::InterfacePtr<IRepositoryOperation> create(
      new tovemo::CreateCategoryOperation(m_repository.Get(), m_repository.CategoryInfo("Family").Get()));
  ASSERT_EQ(create->Run(nullptr), KEL_OK);
  ASSERT_EQ(m_repository.CategoryCount(), before + 1);

  kelcore::InterfacePtr<repos::ICategory> made = m_repository.MakeCategory("Work");
  RecordingMonitor monitor;
  kelcore::InterfacePtr<IRepositoryOperation> remove(new tovemo::DeleteCategoryOperation(made.Get()));
  ASSERT_EQ(remove->Run(&monitor), KEL_OK);
  // Family made it before + 1 and Work before + 2; deleting Work brings it back to before + 1.
  EXPECT_EQ(m_repository.CategoryCount(), before + 1);
  // rfind with position 0 looks for the prefix at the start only, so a result of 0 means the event
  // begins with "step ".
  for (const std::string& event : monitor.Events()) EXPECT_NE(event.rfind("step ", 0), 0u) << "no label steps";

  // An album over a folder that does not exist: the repository's failure is Run's result.
  enginetest::TempFolder pictures;
  auto info = apptest::Create<repos::IAlbumInfo>(repos::kAlbumInfoCid);
  ASSERT_EQ(info->SetLocation(apptest::PathOf(pictures / L"missing").Get()), KEL_OK);
  kelcore::InterfacePtr<IRepositoryOperation> album(new tovemo::CreateAlbumOperation(m_repository.Get(), info.Get()));
  // Any negative code will do, since the repository picks it. The null repository below never gets
  // that far and has one fixed code.
  EXPECT_LT(album->Run(nullptr), 0);
  kelcore::InterfacePtr<IRepositoryOperation> orphan(new tovemo::SynchronizeOperation(nullptr));
  EXPECT_EQ(orphan->Run(nullptr), KEL_E_POINTER);
}

// Collage fixtures: solid pictures and the files a folder also holds.
class Collage : public ::testing::Test {
 protected:
  // One solid colour, so a sampled pixel tells which picture it came from however the job scales
  // or crops it.
  void Picture(const std::wstring& name, uint8_t r, uint8_t g, uint8_t b) {
    enginetest::WriteBytes(m_folder / name,
                           enginetest::JpegBytes(200, 100, [=](uint32_t, uint32_t) { return enginetest::Bgra(r, g, b); }));
  }
  void Clutter() {
    CreateDirectoryW((m_folder / L"sub").c_str(), nullptr);
    enginetest::WriteBytes(m_folder / L"desktop.ini", {'[', '.', ']', '\r', '\n'});
    enginetest::WriteBytes(m_folder / L"Thumbs.db", enginetest::NoiseBytes(512, 7));
    std::vector<uint8_t> broken = enginetest::JpegBytes(64, 64, [](uint32_t, uint32_t) { return 0xFF0000FFu; });
    // Cut to a third, the file still begins like a JPEG and has the right extension, so it can
    // only be turned down when it is decoded.
    broken.resize(broken.size() / 3);
    enginetest::WriteBytes(m_folder / L"broken.jpg", broken);
  }
  kelcore::InterfacePtr<tovemo::CollageJob> Job(const std::wstring& folder) {
    return kelcore::InterfacePtr<tovemo::CollageJob>(new tovemo::CollageJob(apptest::PathOf(folder).Get()));
  }
  // The pixel at (x, y) as B | G << 8 | R << 16 | A << 24.
  static uint32_t Pixel(image::IImage* image, uint32_t x, uint32_t y) {
    void* bits = nullptr;
    uint32 width = 0;
    EXPECT_EQ(image->GetBits(&bits), KEL_OK);
    EXPECT_EQ(image->GetWidth(&width), KEL_OK);
    // Rows follow one another without padding, so at width 640 the pixel (160, 480) is element 480
    // * 640 + 160 = 307360. x and y must lie inside the image.
    return static_cast<const uint32_t*>(bits)[y * width + x];
  }
  // JPEG changes colours slightly, so each channel may be off by up to 23: an expected 220 accepts
  // 197 to 243. Alpha is not compared.
  static bool Near(uint32_t pixel, uint8_t r, uint8_t g, uint8_t b) {
    auto close = [](int a, int b) { return a - b < 24 && b - a < 24; };
    return close((pixel >> 16) & 0xFF, r) && close((pixel >> 8) & 0xFF, g) && close(pixel & 0xFF, b);
  }
  enginetest::TempFolder m_folder;
};

TEST_F(Collage, TwoPicturesAmongClutterFillTheUpperHalf) {
  Picture(L"a.jpg", 220, 30, 30);
  Picture(L"b.jpg", 30, 30, 220);
  Clutter();
  RecordingMonitor monitor;
  kelcore::InterfacePtr<tovemo::CollageJob> job = Job(m_folder.Path());
  ASSERT_EQ(job->Execute(&monitor), KEL_OK) << "folders, folder files and a damaged picture are skipped";
  kelcore::InterfacePtr<image::IImage> result = kelcore::InterfacePtr<image::IImage>::Adopt(job->GetResult());
  ASSERT_TRUE(result);
  uint32 width = 0, height = 0;
  result->GetWidth(&width);
  result->GetHeight(&height);
  EXPECT_EQ(width, 640u);
  EXPECT_EQ(height, 640u);
  // The centres of the upper two quarters of the 640 by 640 canvas, far from any edge where
  // scaling could mix colours.
  uint32_t left = Pixel(result.Get(), 160, 160), right = Pixel(result.Get(), 480, 160);
  // Either order passes, as the test does not fix the order in which the folder's files are found.
  EXPECT_TRUE((Near(left, 220, 30, 30) && Near(right, 30, 30, 220)) || (Near(left, 30, 30, 220) && Near(right, 220, 30, 30)))
      << std::hex << left << " " << right;
  // Zero in all four channels, alpha included: the unused quarters stay transparent, not black.
  EXPECT_EQ(Pixel(result.Get(), 160, 480), 0u);
  EXPECT_EQ(Pixel(result.Get(), 480, 600), 0u);
  EXPECT_EQ(monitor.Events().front(), "start Making a collage of the pictures 19");
  // Each picture used is worth 3 units, and the 6 stands for the two places left empty. The
  // clutter adds nothing of its own. Five single steps follow.
  EXPECT_EQ(monitor.Added(), (std::vector<int>{3, 3, 6, 1, 1, 1, 1, 1}));
  EXPECT_EQ(monitor.Events().back(), "finish");
}

// The blocks share one folder and their order matters: the first needs it empty, and the last
// works on the pictures the third has written.
TEST_F(Collage, EdgesOfTheFolder) {
  {  // empty: a blank canvas
    RecordingMonitor monitor;
    kelcore::InterfacePtr<tovemo::CollageJob> job = Job(m_folder.Path());
    ASSERT_EQ(job->Execute(&monitor), KEL_OK);
    kelcore::InterfacePtr<image::IImage> result = kelcore::InterfacePtr<image::IImage>::Adopt(job->GetResult());
    ASSERT_TRUE(result);
    EXPECT_EQ(Pixel(result.Get(), 160, 160), 0u);
    // All four places are empty, so their 4 * 3 units arrive as one 12.
    EXPECT_EQ(monitor.Added(), (std::vector<int>{12, 1, 1, 1, 1, 1}));
  }
  {  // missing: success without a result, finished all the same
    RecordingMonitor monitor;
    kelcore::InterfacePtr<tovemo::CollageJob> job = Job(m_folder / L"missing");
    ASSERT_EQ(job->Execute(&monitor), KEL_OK);
    // Unlike the empty folder, which gives a blank canvas, a missing one gives no image, so
    // callers must check for null even after success.
    EXPECT_EQ(job->GetResult(), nullptr);
    EXPECT_EQ(monitor.Events().back(), "finish");
  }
  {  // five pictures: four are used
    // All in one colour, so it does not matter which four are chosen.
    for (int i = 0; i < 5; ++i) Picture(L"p" + std::to_wstring(i) + L".jpg", 200, 200, 40);
    RecordingMonitor monitor;
    kelcore::InterfacePtr<tovemo::CollageJob> job = Job(m_folder.Path());
    ASSERT_EQ(job->Execute(&monitor), KEL_OK);
    EXPECT_EQ(monitor.Added(), (std::vector<int>{3, 3, 3, 3, 1, 1, 1, 1, 1}));
    kelcore::InterfacePtr<image::IImage> result = kelcore::InterfacePtr<image::IImage>::Adopt(job->GetResult());
    ASSERT_TRUE(result);
    // The centre of the lower right quarter, which is filled only when a fourth picture is placed.
    EXPECT_TRUE(Near(Pixel(result.Get(), 480, 480), 200, 200, 40));
  }
  {  // a cancel stops it at the next step; the task is finished still
    RecordingMonitor monitor;
    monitor.m_cancelAfter = 1;
    kelcore::InterfacePtr<tovemo::CollageJob> job = Job(m_folder.Path());
    EXPECT_EQ(job->Execute(&monitor), KEL_E_CANCELLED);
    EXPECT_EQ(job->GetResult(), nullptr);
    // The first picture's units are still reported; the cancel takes effect before anything else
    // is added.
    EXPECT_EQ(monitor.Added(), (std::vector<int>{3}));
    EXPECT_EQ(monitor.Events().back(), "finish");
  }
  // A null path is an error, whereas a path to a missing folder is a success.
  kelcore::InterfacePtr<tovemo::CollageJob> orphan(new tovemo::CollageJob(nullptr));
  EXPECT_EQ(orphan->Execute(nullptr), KEL_E_POINTER);
}

}  // namespace
