// The built-in component table: description, class ID, contract ID and
// constructor of every class the framework itself provides.
#include "components/builtin_components.h"

#include "collections/array.h"
#include "collections/supports_array.h"
#include "services/atom_service.h"
#include "services/console_service.h"
#include "services/debug_service.h"
#include "services/directory_service.h"
#include "services/error_service.h"
#include "services/exception_service.h"
#include "services/version_comparator.h"
#include "components/generic_factory.h"
#include "events/event_queue.h"
#include "files/local_file.h"
#include "process/environment.h"
#include "process/process.h"
#include "registry/windows_reg_key.h"
#include "services/memory_service.h"
#include "services/observer_service.h"
#include "properties/hash_property_bag.h"
#include "properties/persistent_properties.h"
#include "properties/properties.h"
#include "services/recycling_allocator.h"
#include "streams/binary_streams.h"
#include "streams/buffered_streams.h"
#include "streams/byte_buffer.h"
#include "streams/file_streams.h"
#include "streams/multiplex_input_stream.h"
#include "streams/pipe.h"
#include "streams/scriptable_input_stream.h"
#include "streams/storage_stream.h"
#include "streams/string_input_stream.h"
#include "values/supports_cstring.h"
#include "values/supports_id.h"
#include "values/supports_primitives.h"
#include "values/variant.h"
#include "threads/thread_object.h"
#include "threads/timer.h"
#include "threads/timer_manager.h"

namespace kelcore {

namespace {
// Builds a row for a class that needs nothing beyond its constructor: the other pointers, the
// class info cell among them, are null and the flags are zero. The constructor may be left out so
// that a class can hold its IDs and its place in the table before it can be built, and start-up
// passes over such a row; every row below does give one. Being constexpr, the function lets the
// table be laid down as constant data when all the arguments are constant expressions, ready
// before any dynamic initialiser runs.
constexpr qvComponentInfo Row(const char* description, const qvID& cid, const char* contractId,
                              qvConstructorProc constructor = nullptr) {
  // The initialiser is positional: four arguments, six null pointers and a zero fill eleven
  // members in the order qvComponentInfo declares them. A member inserted in the middle of that
  // struct shifts everything after it, and since nullptr converts to every pointer type, the
  // compiler need not object when a null lands in the wrong place. A pointer or number appended at
  // the end would be zeroed here unless the struct gives it a default. Any change to the struct
  // therefore means checking both builders together.
  return qvComponentInfo{description, cid, contractId, constructor, nullptr, nullptr,
                         nullptr,     nullptr, nullptr,   nullptr,     0};
}
// A row that also answers its class's interfaces and keeps its factory's
// class info in a cell.
constexpr qvComponentInfo RowWithClassInfo(const char* description, const qvID& cid, const char* contractId,
                                           qvConstructorProc constructor, qvGetInterfacesProc getInterfaces,
                                           qvIClassInfo** classInfoCell, uint32 flags) {
  // Three places differ from the plain builder: the eighth member takes the interfaces callback,
  // the tenth the class info cell and the eleventh the flags, while the fifth, sixth, seventh and
  // ninth stay null. The cell is a pointer to a pointer, so a const table can still name a
  // variable whose content changes later: the row fixes where the class info is kept, not what it
  // is. As the table lasts as long as the process, the cell has to be a variable with static
  // storage too, never a local one.
  return qvComponentInfo{description, cid,     contractId,    constructor, nullptr, nullptr,
                         nullptr,     getInterfaces, nullptr, classInfoCell, flags};
}
}  // namespace

// Rows are registered from top to bottom, so an insertion changes the order for what follows and
// the trailing numbers, counted from 0, must be redone. Compare class IDs in full: rows 24 to 36
// differ only in the first field, which runs from 0xACF8DC40 to 0xACF8DC4D without 0xACF8DC45, and
// rows 25 and 26 take 0xACF8DC42 and 0xACF8DC41, in that order. Descriptions can mislead: row 25
// reads "Supports WString" but belongs to "@core/supports-string;1", and row 26 reads "Supports
// String" but belongs to "@core/supports-cstring;1". Only row 14 carries class info.
const qvComponentInfo kBuiltinComponents[] = {
    Row("Global Memory Service", {0x30A04E40, 0x38E7, 0x11D4, {0x8C, 0xF5, 0x00, 0x60, 0xB0, 0xFC, 0x14, 0xA3}}, "@core/corix/memory-service;1", MemoryServiceConstructor),  // 0
    Row("qvDebug Interface", {0xA80B1FB3, 0xAAF6, 0x4852, {0xB6, 0x78, 0xC2, 0x7E, 0xB7, 0xA5, 0x18, 0xAF}}, "@core/corix/debug;1", DebugServiceConstructor),  // 1
    Row("Error Service", {0x744AFD5E, 0x5F8C, 0x11D4, {0x98, 0x77, 0x00, 0xC0, 0x4F, 0xA0, 0xCF, 0x4A}}, "@core/corix/error-service;1", ErrorServiceConstructor),  // 2
    Row("Byte Buffer", {0xA49D5280, 0x0D6B, 0x11D3, {0x93, 0x31, 0x00, 0x10, 0x4B, 0xA0, 0xFD, 0x40}}, "@core/byte-buffer;1", ByteBufferConstructor),  // 3
    Row("Scriptable Input Stream", {0x7225C040, 0xA9BF, 0x11D3, {0xA1, 0x97, 0x00, 0x50, 0x04, 0x1C, 0xAF, 0x44}}, "@core/scriptableinputstream;1", ScriptableInputStreamConstructor),  // 4
    Row("Binary Input Stream", {0xC521A612, 0x2AAD, 0x46DB, {0xB6, 0xAB, 0x3B, 0x82, 0x1F, 0xB1, 0x50, 0xB1}}, "@core/binaryinputstream;1", BinaryInputStreamConstructor),  // 5
    Row("Binary Output Stream", {0x86C37B9A, 0x74E7, 0x4672, {0x84, 0x4E, 0x6E, 0x7D, 0xD8, 0x3B, 0xA4, 0x84}}, "@core/binaryoutputstream;1", BinaryOutputStreamConstructor),  // 6
    Row("Storage Stream", {0x669A9795, 0x6FF7, 0x4ED4, {0x91, 0x50, 0xC3, 0x4C, 0xE2, 0x97, 0x1B, 0x63}}, "@core/storagestream;1", StorageStreamConstructor),  // 7
    Row("qvVersionComparatorImpl", {0xC6E47036, 0xCA94, 0x4BE3, {0x96, 0x3A, 0x9A, 0xBD, 0x87, 0x05, 0xF7, 0xA8}}, "@core/corix/version-comparator;1", VersionComparatorConstructor),  // 8
    Row("qvPipe", {0xE4A0EE4E, 0x0775, 0x457B, {0x91, 0x18, 0xB3, 0xAE, 0x97, 0xA7, 0xC7, 0x58}}, "@core/pipe;1", PipeConstructor),  // 9
    Row("Properties", {0x4DE2BC90, 0xB1BF, 0x11D3, {0x93, 0xB6, 0x00, 0x10, 0x4B, 0xA0, 0xFD, 0x40}}, "@core/properties;1", PropertiesConstructor),  // 10
    Row("Persistent Properties", {0x2245E573, 0x9464, 0x11D2, {0x9B, 0x8B, 0x00, 0x80, 0x5F, 0x8A, 0x16, 0xD9}}, "@core/persistent-properties;1", PersistentPropertiesConstructor),  // 11
    Row("Supports Array", {0xBDA17D50, 0x0D6B, 0x11D3, {0x93, 0x31, 0x00, 0x10, 0x4B, 0xA0, 0xFD, 0x40}}, "@core/supports-array;1", SupportsArrayConstructor),  // 12
    Row("qvIArray implementation", {0x35C66FD1, 0x95E9, 0x4E0A, {0x80, 0xC5, 0xC3, 0xBD, 0x2B, 0x37, 0x54, 0x81}}, "@core/array;1", ArrayConstructor),  // 13
    RowWithClassInfo("Console Service", {0x7E3FF85C, 0x1DD2, 0x11B2, {0x8D, 0x4B, 0xEB, 0x45, 0x2C, 0xB0, 0xFF, 0x40}}, "@core/consoleservice;1", ConsoleServiceConstructor, ConsoleServiceGetInterfaces, &g_consoleServiceClassInfo, kConsoleServiceFlags),  // 14
    Row("Exception Service", {0x35A88F54, 0xF267, 0x4414, {0x92, 0xA7, 0x19, 0x1F, 0x64, 0x54, 0xAB, 0x52}}, "@core/exceptionservice;1", ExceptionServiceConstructor),  // 15
    Row("Atom Service", {0xED3DB3FC, 0x0168, 0x4CAB, {0x88, 0x18, 0x98, 0xF5, 0x47, 0x5A, 0x49, 0x0C}}, "@core/atom-service;1", AtomServiceConstructor),  // 16
    Row("Observer Service", {0xD07F5195, 0xE3D1, 0x11D2, {0x8A, 0xCD, 0x00, 0x10, 0x5A, 0x1B, 0x88, 0x60}}, "@core/observer-service;1", ObserverServiceConstructor),  // 17
    Row("Generic Factory", {0x3BC97F01, 0xCCDF, 0x11D2, {0xBA, 0xB8, 0xB5, 0x48, 0x65, 0x44, 0x61, 0xFC}}, "@core/generic-factory;1", GenericFactoryConstructor),  // 18
    Row("Event Queue Service", {0xBE761F00, 0xA3B0, 0x11D2, {0x99, 0x6C, 0x00, 0x80, 0xC7, 0xCB, 0x10, 0x80}}, "@core/event-queue-service;1", EventQueueServiceConstructor),  // 19
    Row("Event Queue", {0x13D86C61, 0x00A9, 0x11D3, {0x9F, 0x2A, 0x00, 0x40, 0x05, 0x53, 0xEE, 0xF0}}, "@core/event-queue;1", EventQueueConstructor),  // 20
    Row("Thread", {0x85CE5510, 0x7808, 0x11D3, {0xA1, 0x81, 0x00, 0x50, 0x04, 0x1C, 0xAF, 0x44}}, "@core/thread;1", ThreadConstructor),  // 21
    Row("Timer", {0x5FF24248, 0x1DD2, 0x11B2, {0x84, 0x27, 0xFB, 0xAB, 0x44, 0xF2, 0x9B, 0xC8}}, "@core/timer;1", TimerConstructor),  // 22
    Row("Timer Manager", {0x4FE206FA, 0x1DD2, 0x11B2, {0x8A, 0x0A, 0x88, 0xBA, 0xCB, 0xEC, 0xC7, 0xD2}}, "@core/timer/manager;1", TimerManagerConstructor),  // 23
    Row("Supports ID", {0xACF8DC40, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}}, "@core/supports-id;1", SupportsIDConstructor),  // 24
    Row("Supports WString", {0xACF8DC42, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}}, "@core/supports-string;1", SupportsStringConstructor),  // 25
    Row("Supports String", {0xACF8DC41, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}}, "@core/supports-cstring;1", SupportsCStringConstructor),  // 26
    Row("Supports PRBool", {0xACF8DC43, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}}, "@core/supports-PRBool;1", SupportsPRBoolConstructor),  // 27
    Row("Supports PRUint8", {0xACF8DC44, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}}, "@core/supports-PRUint8;1", SupportsPRUint8Constructor),  // 28
    Row("Supports PRUint16", {0xACF8DC46, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}}, "@core/supports-PRUint16;1", SupportsPRUint16Constructor),  // 29
    Row("Supports PRUint32", {0xACF8DC47, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}}, "@core/supports-PRUint32;1", SupportsPRUint32Constructor),  // 30
    Row("Supports PRUint64", {0xACF8DC48, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}}, "@core/supports-PRUint64;1", SupportsPRUint64Constructor),  // 31
    Row("Supports PRTime", {0xACF8DC49, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}}, "@core/supports-PRTime;1", SupportsPRTimeConstructor),  // 32
    Row("Supports Char", {0xACF8DC4A, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}}, "@core/supports-char;1", SupportsCharConstructor),  // 33
    Row("Supports PRInt16", {0xACF8DC4B, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}}, "@core/supports-PRInt16;1", SupportsPRInt16Constructor),  // 34
    Row("Supports PRInt32", {0xACF8DC4C, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}}, "@core/supports-PRInt32;1", SupportsPRInt32Constructor),  // 35
    Row("Supports PRInt64", {0xACF8DC4D, 0x4A25, 0x11D3, {0x98, 0x90, 0x00, 0x60, 0x08, 0x96, 0x24, 0x22}}, "@core/supports-PRInt64;1", SupportsPRInt64Constructor),  // 36
    Row("Supports float", {0xCBF86870, 0x4AC0, 0x11D3, {0xBA, 0xEA, 0x00, 0x80, 0x5F, 0x8A, 0x5D, 0xD7}}, "@core/supports-float;1", SupportsFloatConstructor),  // 37
    Row("Supports double", {0xCBF86871, 0x4AC0, 0x11D3, {0xBA, 0xEA, 0x00, 0x80, 0x5F, 0x8A, 0x5D, 0xD7}}, "@core/supports-double;1", SupportsDoubleConstructor),  // 38
    Row("Supports void", {0xAF10F3E0, 0x568D, 0x11D3, {0xBA, 0xF8, 0x00, 0x80, 0x5F, 0x8A, 0x5D, 0xD7}}, "@core/supports-void;1", SupportsVoidConstructor),  // 39
    Row("Supports interface pointer", {0xA99FEBBA, 0x1DD1, 0x11B2, {0xA9, 0x43, 0xB0, 0x23, 0x34, 0xA6, 0xD0, 0x83}}, "@core/supports-interface-pointer;1", SupportsInterfacePointerConstructor),  // 40
    Row("Local File Specification", {0x2E23E220, 0x60BE, 0x11D3, {0x8C, 0x4A, 0x00, 0x00, 0x64, 0x65, 0x73, 0x74}}, "@core/file/local;1", LocalFileConstructor),  // 41
    Row("qvIFile Directory Service", {0xF00152D0, 0xB40B, 0x11D3, {0x8C, 0x9C, 0x00, 0x00, 0x64, 0x65, 0x73, 0x74}}, "@core/file/directory_service;1", DirectoryServiceConstructor),  // 42
    Row("Process Specification", {0x7B4EEB20, 0xD781, 0x11D4, {0x8A, 0x83, 0x00, 0x10, 0xA4, 0xE0, 0xC9, 0xCA}}, "@core/process/util;1", ProcessConstructor),  // 43
    Row("Environment Service", {0x03D68F92, 0x9513, 0x4E25, {0x9B, 0xE9, 0x7C, 0xB2, 0x39, 0x87, 0x41, 0x72}}, "@core/process/environment;1", EnvironmentConstructor),  // 44
    Row("qvStringInputStream", {0x0ABB0835, 0x5000, 0x4790, {0xAF, 0x28, 0x61, 0xB3, 0xBA, 0x17, 0xC2, 0x95}}, "@core/io/string-input-stream;1", StringInputStreamConstructor),  // 45
    Row("qvMultiplexInputStream", {0x565E3A2C, 0x1DD2, 0x11B2, {0x8D, 0xA1, 0xB4, 0xCE, 0xF1, 0x7E, 0x56, 0x8D}}, "@core/io/multiplex-input-stream;1", MultiplexInputStreamConstructor),  // 46
    Row("Variant", {0x0D6EA1D0, 0x879C, 0x11D5, {0x90, 0xEF, 0x00, 0x10, 0xA4, 0xE7, 0x3D, 0x9A}}, "@core/variant;1", VariantConstructor),  // 47
    Row("Recycling Allocator", {0xAC07ED4C, 0xBF17, 0x4976, {0xA1, 0x5C, 0xD2, 0x19, 0x4D, 0xB3, 0xB1, 0xBF}}, "@core/recycling-allocator;1", RecyclingAllocatorConstructor),  // 48
    Row("Hashtable Property Bag", {0x678C50B8, 0x6BCB, 0x4AD0, {0xB9, 0xB8, 0xC8, 0x11, 0x75, 0x95, 0x51, 0x99}}, "@core/hash-property-bag;1", HashPropertyBagConstructor),  // 49
    Row("qvWindowsRegKey", {0xA53BC624, 0xD577, 0x4839, {0xB8, 0xEC, 0xBB, 0x50, 0x40, 0xA5, 0x2F, 0xF4}}, "@core/windows-registry-key;1", WindowsRegKeyConstructor),  // 50
    Row("qvFileInputStream", {0xBE9A53AE, 0xC7E9, 0x11D3, {0x8C, 0xDA, 0x00, 0x60, 0xB0, 0xFC, 0x14, 0xA3}}, "@core/network/file-input-stream;1", FileInputStreamConstructor),  // 51
    Row("qvFileOutputStream", {0xC272FEE0, 0xC7E9, 0x11D3, {0x8C, 0xDA, 0x00, 0x60, 0xB0, 0xFC, 0x14, 0xA3}}, "@core/network/file-output-stream;1", FileOutputStreamConstructor),  // 52
    Row("qvSafeFileOutputStream", {0xA181AF0D, 0x68B8, 0x4308, {0x94, 0xDB, 0xD4, 0xF8, 0x59, 0x05, 0x82, 0x15}}, "@core/network/safe-file-output-stream;1", SafeFileOutputStreamConstructor),  // 53
    Row("qvBufferedInputStream", {0x9226888E, 0xDA08, 0x11D3, {0x8C, 0xDA, 0x00, 0x60, 0xB0, 0xFC, 0x14, 0xA3}}, "@core/network/buffered-input-stream;1", BufferedInputStreamConstructor),  // 54
    Row("qvBufferedOutputStream", {0x9868B4CE, 0xDA08, 0x11D3, {0x8C, 0xDA, 0x00, 0x60, 0xB0, 0xFC, 0x14, 0xA3}}, "@core/network/buffered-output-stream;1", BufferedOutputStreamConstructor),  // 55
};

// Computed here because the header declares the array without a bound, which makes it an
// incomplete type there, and sizeof cannot be applied to it. Dividing the bytes of the whole array
// by the bytes of one row gives 56 whatever the size of a row, so the count follows the table by
// itself and valid indices run from 0 to 55. A const at namespace scope is private to its file by
// default; the extern declarations in the included header are what make this count and the table
// visible elsewhere, so that include must stay.
const uint32 kBuiltinComponentCount = sizeof(kBuiltinComponents) / sizeof(kBuiltinComponents[0]);
// Stops the build when a row is added or lost by accident. With one row more the quotient is 57,
// the comparison with 56 is false and the message is shown; a deliberate change means updating the
// number and the message here and the count quoted in the header. Only the number of rows is
// checked. Two rows swapped, an ID used twice, a constructor set against the wrong ID or a
// trailing index that no longer matches all still give 56, so those need checking by eye. Nothing
// of this remains at run time.
static_assert(sizeof(kBuiltinComponents) / sizeof(kBuiltinComponents[0]) == 56, "56 built-in rows");

}  // namespace kelcore
