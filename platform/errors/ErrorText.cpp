/*
 * Gives Windows-style error numbers and their Japanese system texts on a POSIX system.
 * ErrorFromErrno maps errno values to codes and can check the parent folder to tell a missing file
 * from a missing path. FormatMessageA looks a code up in a fixed table. It copies the text into
 * the caller's buffer, or into a LocalAlloc block that the caller releases with LocalFree.
 * Failures are reported through SetLastError.
 */
#include "platform/errors/ErrorText.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

struct SystemMessage
{
    DWORD code;
    const char* text;
};

// The texts of a Japanese Windows, each with its closing CR LF.
const SystemMessage kSystemMessages[] = {
    {0, "この操作を正しく終了しました。\r\n"},
    {1, "ファンクションが間違っています。\r\n"},
    {2, "指定されたファイルが見つかりません。\r\n"},
    {3, "指定されたパスが見つかりません。\r\n"},
    {4, "システムはファイルを開くことができません。\r\n"},
    {5, "アクセスが拒否されました。\r\n"},
    {6, "ハンドルが無効です。\r\n"},
    {8, "このコマンドを実行するのに十分な記憶域がありません。\r\n"},
    {13, "データが無効です。\r\n"},
    {14, "この操作を完了するのに十分な記憶域がありません。\r\n"},
    {17, "システムは別のディスク ドライブにファイルを移動できません。\r\n"},
    {18, "これ以上ファイルはありません。\r\n"},
    {19, "メディアは書き込み禁止になっています。\r\n"},
    {21, "デバイスの準備ができていません。\r\n"},
    {29, "システムは指定されたデバイスに書き込むことができません。\r\n"},
    {30, "システムは指定されたデバイスから読み取ることができません。\r\n"},
    {31, "システムに接続されたデバイスが機能していません。\r\n"},
    {32, "プロセスはファイルにアクセスできません。別のプロセスが使用中です。\r\n"},
    {33, "プロセスはファイルにアクセスできません。"
         "別のプロセスがファイルの一部をロックしています。\r\n"},
    {38, "ファイルの終わりに到達しました。\r\n"},
    {50, "要求はサポートされていません。\r\n"},
    {80, "ファイルがあります。\r\n"},
    {87, "パラメーターが間違っています。\r\n"},
    {109, "パイプは終了しました。\r\n"},
    {111, "ファイル名が長すぎます。\r\n"},
    {112, "ディスクに十分な空き領域がありません。\r\n"},
    {122, "システム コールに渡されるデータ領域が小さすぎます。\r\n"},
    {123, "ファイル名、ディレクトリ名、またはボリューム ラベルの構文が間違っています。\r\n"},
    {126, "指定されたモジュールが見つかりません。\r\n"},
    {127, "指定されたプロシージャが見つかりません。\r\n"},
    {145, "ディレクトリが空ではありません。\r\n"},
    {170, "要求したリソースは使用中です。\r\n"},
    {183, "既に存在するファイルを作成することはできません。\r\n"},
    {193, "%1 は有効な Win32 アプリケーションではありません。\r\n"},
    {206, "ファイル名または拡張子が長すぎます。\r\n"},
    {223, "ファイル サイズが上限を超えているため、操作を完了できませんでした。\r\n"},
    {234, "データがさらにあります。\r\n"},
    {258, "待ち操作がタイムアウトになりました。\r\n"},
    {259, "データはこれ以上ありません。\r\n"},
    {267, "ディレクトリ名が無効です。\r\n"},
    {487, "アドレスが無効です。\r\n"},
    {995, "スレッドの終了またはアプリケーションの要求によって、I/O 処理は中止されました。\r\n"},
    {998, "メモリ ロケーションへのアクセスが無効です。\r\n"},
    {1004, "フラグが無効です。\r\n"},
    {1113,
        "ターゲットのマルチバイト コード ページにユニコード文字のマッピングが存在しません。\r\n"},
    {1117, "I/O デバイス エラーが発生したため、要求を実行できませんでした。\r\n"},
    {1155, "指定されたファイルに関連付けられたアプリケーションがありません。\r\n"},
    {1223, "ユーザーによって操作が取り消されました。\r\n"},
    {1400, "ウィンドウ ハンドルが無効です。\r\n"},
    {1460, "タイムアウト期間が経過したため、この操作は終了しました。\r\n"},
    {1921, "ファイル名を解決できませんでした。\r\n"},
    // WinINet's texts, which end without a full stop.
    {12002, "操作はタイムアウトしました\r\n"},
    {12003, "サーバーから拡張エラーが返されました\r\n"},
    {12004, "内部エラーが発生しました\r\n"},
    {12005, "URL が無効です\r\n"},
    {12006, "URL の要求しているプロトコルを認識できませんでした\r\n"},
    {12007, "サーバー名またはアドレスは解決されませんでした\r\n"},
    {12009, "無効なオプションで InternetSetOption が要求されました\r\n"},
    {12010, "オプションの長さが正しくありません\r\n"},
    {12014, "パスワードは拒否されました\r\n"},
    {12017, "操作は取り消されました\r\n"},
    {12018, "指定したハンドルの種類はこの操作に対して正しくありません\r\n"},
    {12019, "指定したハンドルが正しい状態にないため、要求した操作を実行できません\r\n"},
    {12029, "サーバーとの接続を確立できませんでした\r\n"},
    {12030, "サーバーとの接続が異常終了しました\r\n"},
    {12031, "サーバーとの接続がリセットされました\r\n"},
    {12037, "証明書の日付が無効であるか、または有効期限が切れています\r\n"},
    {12038, "証明書のホスト名が無効であるか、または一致しません\r\n"},
    {12045, "証明機関が無効であるか、または正しくありません\r\n"},
    {12150, "要求したヘッダーが見つかりませんでした\r\n"},
    {12152, "サーバーから無効または認識できない応答が返されました\r\n"},
    {12153, "指定したヘッダーは無効です\r\n"},
    {12154, "HttpQueryInfo の要求が無効です\r\n"},
    {12157, "セキュリティで保護されたチャネルのサポートでエラーが発生しました\r\n"},
    // The network layer's own, in the same style.
    {12901, "転送時間の上限に達したため、転送を打ち切りました\r\n"},
    {12902, "FTP サーバーのファイル一覧が長すぎるため、読み取りを打ち切りました\r\n"},
    {12903, "プロキシ サーバーが認証を要求しました (407)\r\n"},
    {12904, "サーバーの応答のヘッダーが長すぎるため、読み取りを打ち切りました\r\n"},
};

// Scans the table in order and returns the first entry with the code; an unlisted code gives
// nullptr, which FormatMessageA turns into ERROR_MR_MID_NOT_FOUND.
const char* FindSystemMessage(DWORD code)
{
    for (const SystemMessage& message : kSystemMessages) {
        if (message.code == code)
            return message.text;
    }
    return nullptr;
}

} // namespace

// Several errno values share one code; EPERM, EACCES and EISDIR all give access denied. Any value
// not listed falls to ERROR_GEN_FAILURE.
DWORD ErrorFromErrno(int error)
{
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    case EPERM:
    case EACCES:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EIO:
        return ERROR_IO_DEVICE;
    case ENXIO:
    case ENODEV:
        return ERROR_NOT_READY;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EFAULT:
        return ERROR_NOACCESS;
    case EBUSY:
        return ERROR_BUSY;
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EINVAL:
    case E2BIG:
        return ERROR_INVALID_PARAMETER;
    case ENFILE:
    case EMFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EFBIG:
        return ERROR_FILE_TOO_LARGE;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EPIPE:
        return ERROR_BROKEN_PIPE;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ELOOP:
        return ERROR_CANT_RESOLVE_FILENAME;
    case ENOSYS:
    case EOPNOTSUPP:
        return ERROR_NOT_SUPPORTED;
    case ENOEXEC:
        return ERROR_BAD_EXE_FORMAT;
    case ETIMEDOUT:
        return ERROR_TIMEOUT;
    case ECANCELED:
        return ERROR_OPERATION_ABORTED;
    case EILSEQ:
        return ERROR_NO_UNICODE_TRANSLATION;
    default:
        return ERROR_GEN_FAILURE;
    }
}

DWORD ErrorFromErrno(int error, const std::string& fileSystemPath)
{
    // Only ENOENT is refined; every other value maps as in the one-argument form.
    if (error != ENOENT)
        return ErrorFromErrno(error);
    std::string folder = fileSystemPath;
    // Trailing slashes are dropped first, so "/a/b/" checks "/a" and not "/a/b"; a lone "/" stays.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::size_t slash = folder.rfind('/');
    // A bare name lies in the current folder, which is taken to exist.
    if (slash == std::string::npos)
        return ERROR_FILE_NOT_FOUND;
    // A slash at position 0 means the parent is the root: "/x" checks "/".
    folder.resize(slash == 0 ? 1 : slash);
    struct stat st;
    // A parent that cannot be stat'ed, or is not a folder, means the path is missing: "/a/b/c.txt"
    // with no "/a/b" gives ERROR_PATH_NOT_FOUND.
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

void SetLastErrorFromErrno(int error)
{
    SetLastError(ErrorFromErrno(error));
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes)
{
    // A request for zero bytes asks for one, so it is not a special case. If allocation fails,
    // this sets ERROR_NOT_ENOUGH_MEMORY and returns nullptr.
    void* block = (flags & LMEM_ZEROINIT) ? std::calloc(bytes ? bytes : 1, 1)
                                          : std::malloc(bytes ? bytes : 1);
    if (!block)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return block;
}

HLOCAL LocalFree(HLOCAL memory)
{
    // free accepts nullptr; the result is always nullptr, the success value.
    std::free(memory);
    return nullptr;
}

DWORD FormatMessageA(DWORD flags, LPCVOID /*source*/, DWORD messageId, DWORD /*languageId*/,
    LPSTR buffer, DWORD size, va_list* /*arguments*/)
{
    // Serves only FROM_SYSTEM lookups, and rejects FROM_STRING, FROM_HMODULE or a null buffer.
    // Source, language and arguments are ignored, so a text holding an insert such as %1 comes
    // back unexpanded.
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM)
        || (flags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE)) || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* text = FindSystemMessage(messageId);
    if (!text) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    // length excludes the zero and is the count returned on success; it includes the CR LF.
    std::size_t length = std::strlen(text);
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // With ALLOCATE_BUFFER, size is only a minimum: a 30-byte text with size 0 gets a 31-byte
        // block, and with size 64 a 64-byte one.
        std::size_t bytes = length + 1 > size ? length + 1 : size;
        char* block = static_cast<char*>(LocalAlloc(LMEM_FIXED, bytes));
        // LocalAlloc has already set ERROR_NOT_ENOUGH_MEMORY.
        if (!block)
            return 0;
        // Here buffer holds a char* slot; the caller frees the block with LocalFree.
        std::memcpy(block, text, length + 1);
        *reinterpret_cast<char**>(buffer) = block;
        return static_cast<DWORD>(length);
    }
    // Here size is the capacity and must also hold the zero. A 30-byte text needs size 31; size 30
    // fails with ERROR_INSUFFICIENT_BUFFER and nothing is written.
    if (length + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text, length + 1);
    return static_cast<DWORD>(length);
}
