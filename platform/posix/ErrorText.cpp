// The native layer's failure codes in words. Registry failures name the store file,
// which is where the user has to look.
#include "platform/errors.h"

#include <cstdio>

#include "posix/RegistryStore.h"
#include "posix/activation.h"
#include "posix/winerror.h"

namespace {

struct Meaning {
    HRESULT code;
    const char* words;  // "%s" stands for the registry file: the native layer reports these only for it
};

const Meaning meanings[] = {
    {E_FAIL, "unspecified failure"},
    {E_POINTER, "a required pointer was null"},
    {E_NOINTERFACE, "the object does not offer the interface asked for"},
    {E_NOTIMPL, "not implemented"},
    {E_INVALIDARG, "an argument is out of range"},
    {E_OUTOFMEMORY, "out of memory"},
    {E_UNEXPECTED, "unexpected failure"},
    {CLASS_E_NOAGGREGATION, "the class cannot be aggregated"},
    {CLASS_E_CLASSNOTAVAILABLE, "the library does not provide the class"},
    {REGDB_E_CLASSNOTREG, "the class is not registered in the registry file %s"},
    {REGDB_E_READREGDB, "the registry file %s could not be read"},
    {CO_E_NOTINITIALIZED, "COM is not initialised on this thread"},
    {RPC_E_CHANGED_MODE, "COM is already initialised in another threading model"},
    {CO_E_DLLNOTFOUND, "the registered library could not be loaded"},
    {CO_E_ERRORINDLL, "the registered library is not a COM server"},
    {SELFREG_E_CLASS, "the class could not be registered"},
    {STG_E_MEDIUMFULL, "the disk is full"},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "the file was not found"},
    {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "the folder of the registry file %s cannot be made"},
    {HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), "access denied; registry file %s"},
    {HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY), "out of memory"},
    {HRESULT_FROM_WIN32(ERROR_WRITE_FAULT), "the registry file %s could not be written"},
    {HRESULT_FROM_WIN32(ERROR_READ_FAULT), "the registry file %s could not be read"},
    {HRESULT_FROM_WIN32(ERROR_DISK_FULL), "the disk is full; registry file %s"},
    {HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), "the library could not be loaded"},
    {HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), "the library lacks an entry point"},
    {HRESULT_FROM_WIN32(ERROR_BADDB), "the registry file %s is damaged: it is not a well-formed registry"},
    {HRESULT_FROM_WIN32(ERROR_KEY_DELETED), "the registry key was deleted meanwhile"},
    {HRESULT_FROM_WIN32(ERROR_TIMEOUT), "another program kept the registry file %s locked"},
};

// Why the store cannot be loaded now, in words that follow "could not be read: ".
std::string LoadFailure(RegistryStore& store)
{
    const LONG cause = store.Read([](const RegistryTree&) { return ERROR_SUCCESS; });
    switch (cause) {
    case ERROR_SUCCESS: return "";
    case ERROR_BADDB: return "it is not a well-formed registry";
    case ERROR_ACCESS_DENIED: return "access denied";
    default: return "read error";
    }
}

}  // namespace

std::string ErrorWords(HRESULT hr)
{
    const Meaning* meaning = nullptr;
    for (const Meaning& each : meanings)
        if (each.code == hr) meaning = &each;
    if (meaning == nullptr) return "error";
    std::string text = meaning->words;
    const std::size_t file = text.find("%s");
    if (file == std::string::npos) return text;
    RegistryStore& store = RegistryStore::Current();
    // A store refused as unsafe, one whose lock another program kept past the longest wait
    // (or one missing a path) says so in its own words, naming the entry and the reason;
    // a class missing from a store that was read has nothing to add. Told before the
    // store is looked at again, which would wait for the lock once more.
    if (hr != REGDB_E_CLASSNOTREG) {
        const std::string refusal = store.Refusal();
        if (!refusal.empty()) return refusal;
    }
    // A store that cannot be read is looked at again, so that the cause told is the current one.
    const std::string why = hr == REGDB_E_READREGDB ? LoadFailure(store) : "";
    if (hr == REGDB_E_READREGDB) {
        const std::string refusal = store.Refusal();
        if (!refusal.empty()) return refusal;
    }
    text.replace(file, 2, store.Path());
    if (!why.empty()) text += ": " + why;
    return text;
}

std::string ErrorText(HRESULT hr) { return ErrorWords(hr) + " (" + ErrorCode(hr) + ")"; }

std::string ErrorCode(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}
