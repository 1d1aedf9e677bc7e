#!/usr/bin/python3
"""The FTP server of the network tests: pyftpdlib serving a folder on
127.0.0.1 at a port of the system's choosing, which it writes to a file once
it listens. Listings come in the Unix form of ls, or with --dos in the form
that Windows servers give."""

import argparse
import os
import stat
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class DosListingFS(AbstractedFS):
    def format_list(self, basedir, listing, ignore_err=True):
        for name in listing:
            try:
                st = self.lstat(os.path.join(basedir, name))
            except OSError:
                if ignore_err:
                    continue
                raise
            stamp = time.strftime("%m-%d-%y  %I:%M%p", time.gmtime(st.st_mtime))
            if stat.S_ISDIR(st.st_mode):
                size = "%-14s" % "<DIR>"
            else:
                size = "%14d" % st.st_size
            line = "%s %s %s\r\n" % (stamp, size, name)
            yield line.encode("utf8", self.cmd_channel.unicode_errors)


class Authorizer(DummyAuthorizer):
    """Takes "ftp" as another name of the anonymous user, as most servers do."""

    def validate_authentication(self, username, password, handler):
        if username == "ftp" and self.has_user("ftp"):
            return
        super().validate_authentication(username, password, handler)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root")
    parser.add_argument("port_file")
    parser.add_argument("--user")
    parser.add_argument("--password", default="")
    parser.add_argument("--anonymous", action="store_true")
    parser.add_argument("--dos", action="store_true")
    args = parser.parse_args()

    authorizer = Authorizer()
    if args.user:
        authorizer.add_user(args.user, args.password, args.root, perm="elr")
    if args.anonymous:
        authorizer.add_anonymous(args.root)
        authorizer.add_user("ftp", "", args.root, perm="elr")

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    # A refused login is answered at once, not after the usual pause.
    Handler.auth_failed_timeout = 0
    if args.dos:
        Handler.abstracted_fs = DosListingFS

    server = FTPServer(("127.0.0.1", 0), Handler)
    port = server.socket.getsockname()[1]
    # Written whole and then renamed, so the test never reads half a number.
    with open(args.port_file + ".tmp", "w") as out:
        out.write(str(port))
    os.rename(args.port_file + ".tmp", args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
