#!/usr/bin/python3
"""The reference sender of bench_dispatch, on Python's smtplib and email.

Usage: reference_sender.py JOB.json

JOB.json (written by bench_dispatch) holds the server, the credentials and,
for every physician, his mails: envelope, headers, body lines and the files to
attach. Like the program it opens one connection per physician, logs in once
with AUTH LOGIN, builds each mail (UTF-8 quoted-printable body, PDF files in
base64, read from disk for every mail) and sends both over that connection.

Prints "mails N", "seconds S" (from the first connection to the last goodbye)
and "cpu S" (this process's processor time in that span).
"""

import json
import smtplib
import sys
import time
from email.message import EmailMessage
from email.utils import formataddr, formatdate, make_msgid


def build(mail, mail_agent):
    msg = EmailMessage()
    msg["Sender"] = formataddr(tuple(mail["sender"]))
    msg["From"] = formataddr(tuple(mail["from"]))
    msg["Reply-To"] = mail["reply_to"]
    msg["To"] = ", ".join(formataddr(tuple(a)) for a in mail["to"])
    if mail["cc"]:
        msg["Cc"] = ", ".join(formataddr(tuple(a)) for a in mail["cc"])
    msg["Subject"] = mail["subject"]
    msg["X-Priority"] = "3"
    msg["Date"] = formatdate(localtime=True)
    msg["Message-ID"] = make_msgid(domain="corvana.localhost")
    if mail_agent:
        msg["X-Mailer"] = mail_agent
    msg.set_content("\r\n".join(mail["body"]) + "\r\n", charset="utf-8",
                    cte="quoted-printable")
    for path in mail["attachments"]:
        with open(path, "rb") as f:
            data = f.read()
        msg.add_attachment(data, maintype="application", subtype="pdf",
                           filename=path.rsplit("/", 1)[-1])
    return msg


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        job = json.load(f)
    sent = 0
    start = time.perf_counter()
    cpu_start = time.process_time()
    for physician in job["physicians"]:
        # local_hostname spares smtplib a name lookup for its EHLO.
        with smtplib.SMTP(job["host"], job["port"], local_hostname="localhost",
                          timeout=60) as smtp:
            smtp.ehlo()
            if job["user"]:
                smtp.user, smtp.password = job["user"], job["password"]
                smtp.auth("LOGIN", smtp.auth_login)
            for mail in physician:
                msg = build(mail, job["mail_agent"])
                smtp.send_message(msg, from_addr=mail["envelope_from"],
                                  to_addrs=mail["recipients"])
                sent += 1
    seconds = time.perf_counter() - start
    cpu = time.process_time() - cpu_start
    print("mails %d" % sent)
    print("seconds %.6f" % seconds)
    print("cpu %.6f" % cpu, flush=True)


if __name__ == "__main__":
    main()
