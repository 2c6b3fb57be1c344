/* The programmer's own code that starting the window does not run - the
   command line's commands, the documents, the hints shown after a failure,
   the file formats read on Open and Save - is laid out after the code it
   does run, so that the start brings fewer of the program's pages into
   memory; so are the parts of every function that the compiler expects
   seldom to run (error paths). Code is only moved: what runs, and how,
   stays the same. */
SECTIONS
{
  .text.notatstart :
  {
    *(.text.unlikely .text.*_unlikely .text.unlikely.*)
    *libcli.a:configuration.cpp.o(.text)
    *libcli.a:diffcommand.cpp.o(.text)
    *libcli.a:interrupt.cpp.o(.text)
    *libcli.a:numberscommand.cpp.o(.text)
    *libcli.a:portchoice.cpp.o(.text)
    *libcli.a:porttable.cpp.o(.text)
    *libcli.a:progress.cpp.o(.text)
    *libcli.a:sendcommand.cpp.o(.text)
    *libcli.a:terminal.cpp.o(.text)
    *libcli.a:terminaltransfer.cpp.o(.text)
    *libcli.a:unitlog.cpp.o(.text)
    *libcore.a:compare.cpp.o(.text)
    *libcore.a:describe.cpp.o(.text)
    *libcore.a:misreads.cpp.o(.text)
    *libhints.a:*(.text)
    *libposix.a:*(.text)
    *libserialport.a:portdetails.cpp.o(.text)
    *libsheet.a:*(.text)
    *libstore.a:inifile.cpp.o(.text)
    *libstore.a:numberlist.cpp.o(.text)
    *libstore.a:savebackup.cpp.o(.text)
  }
}
INSERT AFTER .text;
