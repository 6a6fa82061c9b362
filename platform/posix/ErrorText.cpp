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
    const char* words;
    bool aboutRegistry; // the native layer reports it only for the registry file
};

const Meaning meanings[] = {
    {E_FAIL, "unspecified failure", false},
    {E_POINTER, "a required pointer was null", false},
    {E_NOINTERFACE, "the object does not offer the interface asked for", false},
    {E_NOTIMPL, "not implemented", false},
    {E_INVALIDARG, "an argument is out of range", false},
    {E_OUTOFMEMORY, "out of memory", false},
    {E_UNEXPECTED, "unexpected failure", false},
    {CLASS_E_NOAGGREGATION, "the class cannot be aggregated", false},
    {CLASS_E_CLASSNOTAVAILABLE, "the library does not provide the class", false},
    {REGDB_E_CLASSNOTREG, "the class is not registered", true},
    {REGDB_E_READREGDB, "the registry could not be read", true},
    {CO_E_NOTINITIALIZED, "COM is not initialised on this thread", false},
    {RPC_E_CHANGED_MODE, "COM is already initialised in another threading model", false},
    {CO_E_DLLNOTFOUND, "the registered library could not be loaded", false},
    {CO_E_ERRORINDLL, "the registered library is not a COM server", false},
    {SELFREG_E_CLASS, "the class could not be registered", false},
    {STG_E_MEDIUMFULL, "the disk is full", false},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "the file was not found", false},
    {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "the folder was not found", true},
    {HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), "access denied", true},
    {HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY), "out of memory", false},
    {HRESULT_FROM_WIN32(ERROR_WRITE_FAULT), "the file could not be written", true},
    {HRESULT_FROM_WIN32(ERROR_READ_FAULT), "the file could not be read", true},
    {HRESULT_FROM_WIN32(ERROR_DISK_FULL), "the disk is full", true},
    {HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), "the library could not be loaded", false},
    {HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), "the library lacks an entry point", false},
    {HRESULT_FROM_WIN32(ERROR_BADDB), "the registry file is damaged (not a well-formed registry)", true},
    {HRESULT_FROM_WIN32(ERROR_KEY_DELETED), "the registry key was deleted meanwhile", false},
};

const Meaning* Find(HRESULT hr)
{
    for (const Meaning& meaning : meanings)
        if (meaning.code == hr) return &meaning;
    return nullptr;
}

} // namespace

std::string ErrorWords(HRESULT hr)
{
    const Meaning* meaning = Find(hr);
    std::string text = meaning != nullptr ? meaning->words : "error";
    // Say why the registry could not be read: the store's own error on loading it now.
    if (hr == REGDB_E_READREGDB) {
        const LONG cause = RegistryStore::Current().Read([](const RegistryTree&) { return ERROR_SUCCESS; });
        const Meaning* why = cause == ERROR_SUCCESS ? nullptr : Find(HRESULT_FROM_WIN32(static_cast<unsigned long>(cause)));
        if (why != nullptr) text += ": " + std::string(why->words);
    }
    if (meaning != nullptr && meaning->aboutRegistry) text += "; registry file " + RegistryStore::DefaultPath();
    return text;
}

std::string ErrorText(HRESULT hr) { return ErrorWords(hr) + " (" + ErrorCode(hr) + ")"; }

std::string ErrorCode(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}
