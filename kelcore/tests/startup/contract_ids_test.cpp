// After KEL_Init with no arguments every contract ID of the built-in table
// and the category manager's resolves to its class ID.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kel/interface_ptr.h"
#include "kelcore.h"


namespace {

// Both members are plain text: contractId is what gets looked up, and cid is compared with the
// output of IdText, so it has to be written exactly as IdText writes it, with braces and
// lower-case hex digits.
struct Contract {
  const char* contractId;
  const char* cid;
};

// Lookups go by contract ID, so the order of the rows does not affect the result; the trailing
// numbers only help to find a row. A built-in class added to the framework needs a row here and a
// higher count in the static_assert of the test.
const Contract kContracts[] = {
    {"@core/corix/memory-service;1", "{30a04e40-38e7-11d4-8cf5-0060b0fc14a3}"},  // 0
    {"@core/corix/debug;1", "{a80b1fb3-aaf6-4852-b678-c27eb7a518af}"},  // 1
    {"@core/corix/error-service;1", "{744afd5e-5f8c-11d4-9877-00c04fa0cf4a}"},  // 2
    {"@core/byte-buffer;1", "{a49d5280-0d6b-11d3-9331-00104ba0fd40}"},  // 3
    {"@core/scriptableinputstream;1", "{7225c040-a9bf-11d3-a197-0050041caf44}"},  // 4
    {"@core/binaryinputstream;1", "{c521a612-2aad-46db-b6ab-3b821fb150b1}"},  // 5
    {"@core/binaryoutputstream;1", "{86c37b9a-74e7-4672-844e-6e7dd83ba484}"},  // 6
    {"@core/storagestream;1", "{669a9795-6ff7-4ed4-9150-c34ce2971b63}"},  // 7
    {"@core/corix/version-comparator;1", "{c6e47036-ca94-4be3-963a-9abd8705f7a8}"},  // 8
    {"@core/pipe;1", "{e4a0ee4e-0775-457b-9118-b3ae97a7c758}"},  // 9
    {"@core/properties;1", "{4de2bc90-b1bf-11d3-93b6-00104ba0fd40}"},  // 10
    {"@core/persistent-properties;1", "{2245e573-9464-11d2-9b8b-00805f8a16d9}"},  // 11
    {"@core/supports-array;1", "{bda17d50-0d6b-11d3-9331-00104ba0fd40}"},  // 12
    {"@core/array;1", "{35c66fd1-95e9-4e0a-80c5-c3bd2b375481}"},  // 13
    {"@core/consoleservice;1", "{7e3ff85c-1dd2-11b2-8d4b-eb452cb0ff40}"},  // 14
    {"@core/exceptionservice;1", "{35a88f54-f267-4414-92a7-191f6454ab52}"},  // 15
    {"@core/atom-service;1", "{ed3db3fc-0168-4cab-8818-98f5475a490c}"},  // 16
    {"@core/observer-service;1", "{d07f5195-e3d1-11d2-8acd-00105a1b8860}"},  // 17
    {"@core/generic-factory;1", "{3bc97f01-ccdf-11d2-bab8-b548654461fc}"},  // 18
    {"@core/event-queue-service;1", "{be761f00-a3b0-11d2-996c-0080c7cb1080}"},  // 19
    {"@core/event-queue;1", "{13d86c61-00a9-11d3-9f2a-00400553eef0}"},  // 20
    {"@core/thread;1", "{85ce5510-7808-11d3-a181-0050041caf44}"},  // 21
    {"@core/timer;1", "{5ff24248-1dd2-11b2-8427-fbab44f29bc8}"},  // 22
    {"@core/timer/manager;1", "{4fe206fa-1dd2-11b2-8a0a-88bacbecc7d2}"},  // 23
    {"@core/supports-id;1", "{acf8dc40-4a25-11d3-9890-006008962422}"},  // 24
    {"@core/supports-string;1", "{acf8dc42-4a25-11d3-9890-006008962422}"},  // 25
    {"@core/supports-cstring;1", "{acf8dc41-4a25-11d3-9890-006008962422}"},  // 26
    {"@core/supports-PRBool;1", "{acf8dc43-4a25-11d3-9890-006008962422}"},  // 27
    {"@core/supports-PRUint8;1", "{acf8dc44-4a25-11d3-9890-006008962422}"},  // 28
    {"@core/supports-PRUint16;1", "{acf8dc46-4a25-11d3-9890-006008962422}"},  // 29
    {"@core/supports-PRUint32;1", "{acf8dc47-4a25-11d3-9890-006008962422}"},  // 30
    {"@core/supports-PRUint64;1", "{acf8dc48-4a25-11d3-9890-006008962422}"},  // 31
    {"@core/supports-PRTime;1", "{acf8dc49-4a25-11d3-9890-006008962422}"},  // 32
    {"@core/supports-char;1", "{acf8dc4a-4a25-11d3-9890-006008962422}"},  // 33
    {"@core/supports-PRInt16;1", "{acf8dc4b-4a25-11d3-9890-006008962422}"},  // 34
    {"@core/supports-PRInt32;1", "{acf8dc4c-4a25-11d3-9890-006008962422}"},  // 35
    {"@core/supports-PRInt64;1", "{acf8dc4d-4a25-11d3-9890-006008962422}"},  // 36
    {"@core/supports-float;1", "{cbf86870-4ac0-11d3-baea-00805f8a5dd7}"},  // 37
    {"@core/supports-double;1", "{cbf86871-4ac0-11d3-baea-00805f8a5dd7}"},  // 38
    {"@core/supports-void;1", "{af10f3e0-568d-11d3-baf8-00805f8a5dd7}"},  // 39
    {"@core/supports-interface-pointer;1", "{a99febba-1dd1-11b2-a943-b02334a6d083}"},  // 40
    {"@core/file/local;1", "{2e23e220-60be-11d3-8c4a-000064657374}"},  // 41
    {"@core/file/directory_service;1", "{f00152d0-b40b-11d3-8c9c-000064657374}"},  // 42
    {"@core/process/util;1", "{7b4eeb20-d781-11d4-8a83-0010a4e0c9ca}"},  // 43
    {"@core/process/environment;1", "{03d68f92-9513-4e25-9be9-7cb239874172}"},  // 44
    {"@core/io/string-input-stream;1", "{0abb0835-5000-4790-af28-61b3ba17c295}"},  // 45
    {"@core/io/multiplex-input-stream;1", "{565e3a2c-1dd2-11b2-8da1-b4cef17e568d}"},  // 46
    {"@core/variant;1", "{0d6ea1d0-879c-11d5-90ef-0010a4e73d9a}"},  // 47
    {"@core/recycling-allocator;1", "{ac07ed4c-bf17-4976-a15c-d2194db3b1bf}"},  // 48
    {"@core/hash-property-bag;1", "{678c50b8-6bcb-4ad0-b9b8-c81175955199}"},  // 49
    {"@core/windows-registry-key;1", "{a53bc624-d577-4839-b8ec-bb5040a52ff4}"},  // 50
    {"@core/network/file-input-stream;1", "{be9a53ae-c7e9-11d3-8cda-0060b0fc14a3}"},  // 51
    {"@core/network/file-output-stream;1", "{c272fee0-c7e9-11d3-8cda-0060b0fc14a3}"},  // 52
    {"@core/network/safe-file-output-stream;1", "{a181af0d-68b8-4308-94db-d4f859058215}"},  // 53
    {"@core/network/buffered-input-stream;1", "{9226888e-da08-11d3-8cda-0060b0fc14a3}"},  // 54
    {"@core/network/buffered-output-stream;1", "{9868b4ce-da08-11d3-8cda-0060b0fc14a3}"},  // 55
    {"@core/categorymanager;1", "{16d222a6-1dd2-11b2-b693-f38b02c021b2}"},
};

std::string IdText(const qvID& id) {
  // The text is 38 characters, two braces, four hyphens and 32 digits, so with its terminator it
  // fits the 40-byte buffer. The zero-padded widths keep leading zeros, as in "{0abb0835-...". The
  // first two bytes of m3 form the fourth group and the other six the last: 8c f5 00 60 b0 fc 14
  // a3 becomes "8cf5-0060b0fc14a3".
  char text[40];
  std::snprintf(text, sizeof(text), "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", id.m0, id.m1, id.m2,
                id.m3[0], id.m3[1], id.m3[2], id.m3[3], id.m3[4], id.m3[5], id.m3[6], id.m3[7]);
  // The return value is a std::string copy, so it does not point into the local buffer.
  return text;
}

TEST(StartupContracts, EveryBuiltinContractIdResolvesToItsClassId) {
  // A row dropped from or added to kContracts stops the build here, so the list cannot shrink
  // unnoticed and leave a class untested: 56 + 1 = 57.
  static_assert(sizeof(kContracts) / sizeof(kContracts[0]) == 57, "56 built-in rows and the category manager");
  kelcore::InterfacePtr<qvIServiceManager> services;
  ASSERT_EQ(KEL_Init(services.Receive(), nullptr, nullptr, nullptr, 0), KEL_OK);
  // The registrar is fetched once and used for the whole table, after KEL_Init has succeeded.
  kelcore::InterfacePtr<qvIComponentRegistrar> registrar;
  ASSERT_EQ(KEL_GetRegistrar(registrar.Receive()), KEL_OK);
  for (const Contract& contract : kContracts) {
    // Reset to null for each row, so an ID from the previous row cannot be taken for this one's.
    qvID* cid = nullptr;
    qvresult rv = registrar->ContractIDToCID(contract.contractId, &cid);
    // EXPECT rather than ASSERT lets the loop go on, so one run reports every contract ID that
    // fails, each by name.
    EXPECT_EQ(rv, KEL_OK) << contract.contractId;
    // A lookup that gave no ID has already been reported by the result check; this keeps IdText
    // from dereferencing null.
    if (cid) {
      EXPECT_EQ(IdText(*cid), contract.cid) << contract.contractId;
    }
    // The caller owns the ID that the lookup hands out and gives it back through the framework's
    // own KEL_Free.
    KEL_Free(cid);
  }
  // Drops the test's registrar reference while the framework is still running, instead of leaving
  // it to the destructor, which would run after KEL_Shutdown.
  registrar.Reset();
  // Detach passes the reference on to KEL_Shutdown and empties the pointer, so its destructor does
  // not release it a second time.
  KEL_Shutdown(services.Detach());
}

}  // namespace
