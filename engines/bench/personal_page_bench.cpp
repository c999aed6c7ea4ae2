// The node side of the personal page benchmark (run by
// tools/bench/personal_page.sh; not a test):
//
//   personal_page_bench.exe <pictures> <profile> <node port> <user> <password> <seconds>
//
// makes an album of <pictures> in a fresh repository in <profile> with every
// picture shared, signs the node in to the service's node server on
// 127.0.0.1:<node port>, prints "online album=<id>" and stays signed in until
// <seconds> have passed or a file "stop" appears in <profile>.
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench_album.h"
#include "kel/interface_ptr.h"
#include "kelcore.h"
#include "kelaux/path.h"
#include "kelhelpers/components.h"
#include "kelhelpers/interfaces.h"
#include "kelhelpers/strings.h"
#include "net/node.h"
#include "repos/repository.h"

namespace {

// Signals once the node is online, or offline.
class Listener final : public net::INodeListener {
 public:
  // A manual-reset event that starts unset: once set it stays set, so a report that arrives before
  // WaitOnline is called is not lost.
  Listener() : m_changed(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Listener() { CloseHandle(m_changed); }
  KEL_METHOD QueryInterface(const qvID& iid, void** out) override {
    return KEL::QueryInterfaceIn(iid, out, {KEL::Iface<net::INodeListener>(this)});
  }
  // The listener lives on wmain's stack, so the counts are constants and Release destroys nothing.
  // Its lifetime is the scope it is declared in, and the node must let go of it before that scope
  // ends.
  KEL_METHOD_(uint32) AddRef() override { return 2; }
  KEL_METHOD_(uint32) Release() override { return 1; }
  KEL_METHOD OnSignUpStatus(int32) override { return KEL_OK; }
  KEL_METHOD OnAccountCheckStatus(int32) override { return KEL_OK; }
  KEL_METHOD OnChangePasswordStatus(int32) override { return KEL_OK; }
  KEL_METHOD OnOnline(int32 level) override {
    // A level of kLinkLost does not count as online, yet it still wakes the waiter, so WaitOnline
    // then returns false unless an earlier report had set m_online.
    if (level != net::kLinkLost) m_online = true;
    SetEvent(m_changed);
    return KEL_OK;
  }
  KEL_METHOD OnOffline(int32 code) override {
    std::fprintf(stderr, "offline (%d)\n", static_cast<int>(code));
    // Wakes the waiter too, so a refused sign-in ends the wait at once and not after the full 30
    // seconds.
    SetEvent(m_changed);
    return KEL_OK;
  }
  // The event tells only that something was reported; m_online tells whether it was good news. A
  // timeout gives false as well.
  bool WaitOnline() { return WaitForSingleObject(m_changed, 30000) == WAIT_OBJECT_0 && m_online; }

 private:
  HANDLE m_changed;
  volatile bool m_online = false;
};

// Registers one component library by appending its file name to the CurProcD directory. wmain does
// this for each library before it creates any component by class ID.
bool Register(qvIServiceManager* services, const char* name) {
  kelcore::InterfacePtr<qvIProperties> directory;
  services->GetServiceByContractID("@core/file/directory_service;1", qvIProperties::kIID, directory.ReceiveVoid());
  kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
  KEL_GetRegistrar(registrar.Receive());
  kelcore::InterfacePtr<qvIFile> file;
  directory->Get("CurProcD", qvIFile::kIID, file.ReceiveVoid());
  KEL::LocalString leaf(name);
  file->AppendNative(&leaf.Get());
  return Check(registrar->AutoRegister(file.Get()), name);
}

// A new album of the folder with every picture shared; its id, or -1.
int64 SharedAlbum(repos::IRepository* repository, const wchar_t* folder) {
  kelcore::InterfacePtr<repos::IAlbum> album = AlbumOf(repository, folder);
  if (!album) return -1;
  uint32 count = 0;
  repos::IPicture** array = nullptr;
  if (!Check(album->GetPictures(repos::kPicturesAll, &count, &array), "GetPictures")) return -1;
  kelcore::InterfacePtr<repos::IRepositoryTransaction> transaction;
  // The commits of the single pictures run inside this one transaction, which is itself committed
  // after the loop.
  repository->BeginTransaction(transaction.Receive());
  bool shared = true;
  for (uint32 i = 0; i < count; ++i) {
    // After the first failure the && skips the calls for the pictures that remain, but the loop
    // still runs to the end: each array entry holds a reference that has to be released before the
    // array itself is freed.
    shared = shared && Check(array[i]->SetShare(1), "SetShare") && Check(array[i]->Commit(), "Commit");
    array[i]->Release();
  }
  KEL_Free(array);
  if (!shared || !transaction || !Check(transaction->Commit(), "transaction")) return -1;
  int64 id = -1;
  album->GetId(&id);
  return id;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: personal_page_bench <pictures> <profile> <node port> <user> <password> <seconds>\n");
    return 2;
  }
  qvIServiceManager* services = nullptr;
  if (!Check(KEL_Init(&services, nullptr, nullptr, nullptr, 0), "KEL_Init")) return 1;
  // Becomes 0 only after the node has been online and the wait has ended. The block that follows
  // makes the interface pointers go out of scope before KEL_Shutdown.
  int status = 1;
  {
    for (const char* name : {"kelaux.dll", "image.dll", "repos.dll", "net.dll"}) {
      if (!Register(services, name)) return 1;
    }
    kelcore::InterfacePtr<repos::IRepository> repository;
    KEL::CreateByCid(repos::kRepositoryCid, repository.Receive());
    KEL::LocalWideString profilePath(argv[2]);
    kelcore::InterfacePtr<qvILocalFile> profile;
    KEL_NewFile(&profilePath.Get(), 0, profile.Receive());
    if (!repository || !Check(repository->Open(profile.Get(), 0, 0), "Open")) return 1;
    // An id of -1 makes the condition below fail first, so the node is not started and the
    // teardown runs with status 1.
    const int64 albumId = SharedAlbum(repository.Get(), argv[1]);

    kelcore::InterfacePtr<net::INode> node;
    KEL::CreateByCid(net::kNodeCid, node.Receive());
    Listener listener;
    // Keeps the low byte of each character, so the user name and password have to be plain ASCII.
    auto text = [](const wchar_t* wide) {
      std::string narrow;
      for (const wchar_t* c = wide; *c; ++c) narrow += static_cast<char>(*c);
      return narrow;
    };
    KEL::LocalString loopback("127.0.0.1"), user(text(argv[4]).c_str()), password(text(argv[5]).c_str());
    // The conditions run in order and stop at the first failure: the listener and all settings are
    // in place before Startup and SignIn, and a failed step goes straight to the teardown below.
    if (albumId >= 0 && node && Check(node->AddListener(&listener), "AddListener") &&
        Check(node->SetRemoteAddress(&loopback.Get()), "address") &&
        Check(node->SetRemotePort(static_cast<uint16>(_wtoi(argv[3]))), "port") &&
        Check(node->SetLocalAddress(&loopback.Get()), "local address") &&
        Check(node->SetUsername(&user.Get()), "user") && Check(node->SetPassword(&password.Get()), "password") &&
        Check(node->Startup(repository.Get()), "Startup") && Check(node->SignIn(), "SignIn") &&
        listener.WaitOnline()) {
      std::printf("online album=%lld\n", static_cast<long long>(albumId));
      // Output to a pipe or file is buffered; without the flush a script waiting for this line
      // could see it only when the program ends.
      std::fflush(stdout);
      // Looked for between sleeps of 100 ms, so the program notices the file about a tenth of a
      // second after it appears.
      const std::wstring stop = std::wstring(argv[2]) + L"\\stop";
      const DWORD until = GetTickCount() + static_cast<DWORD>(_wtoi(argv[6])) * 1000;
      while (GetTickCount() < until && GetFileAttributesW(stop.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(100);
      status = 0;
    }
    if (node) {
      node->Shutdown();
      // The listener is declared after the node pointer and so would be destroyed before it.
      // Removing it and resetting the node by hand ends the node's use of it while it still
      // exists.
      node->RemoveListener(&listener);
    }
    node.Reset();
    // Closed last, because the node was given this repository at Startup.
    repository->Close(0);
  }
  KEL_Shutdown(services);
  return status;
}
