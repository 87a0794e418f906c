# Reports the smoke scripts make from the orders sample, and steps on them.
# Sourced (bash).

# The orders sample asking also for a customer, Customer, looked up in the
# customers; the orders printed are that customer's. Scratch files go to
# <folder>.
customer_report() {   # customer_report <orders.lm> <new report> <folder>
    printf '%s\n' "    item" "      Name = 'Customer'" "      Value = '1'" "      LookupDataset = 'Customers'" \
        "      LookupField = 'id'" "    end>" >"$3/customer-variable.txt"
    printf '%s\n' "    item" "      Name = 'Customers'" "      ConnectionType = 'TConnectionSQLite'" \
        "      Connection.DatabaseName = '%ReportFolder%\\sample.db'" "      SQL.Strings = (" \
        "        'select id, name, region, city from customers order by id')" "    end" >"$3/customers-query.txt"
    awk -v variable="$3/customer-variable.txt" -v query="$3/customers-query.txt" '
        !done && $0 == "    end>" { print "    end"; while ((getline l < variable) > 0) print l; done = 1; next }
        $0 == "  Queries = <" { print; while ((getline l < query) > 0) print l; next }
        { sub(/>= :MinQuantity/, ">= :MinQuantity and o.customer_id = :Customer"); print }' \
        <(tr -d '\r' <"$1") >"$2"
}

# The orders sample and its database in a folder, as scripts/run.sh makes
# them.
orders_sample() {   # orders_sample <examples folder> <folder>
    mkdir -p "$2"
    cp "$1/orders/orders.lm" "$2/"
    sqlite3 "$2/sample.db" <"$1/data/sample.sql"
}

# In the viewer's variable grid of the customer report (window MAIN): opens
# "Find record" from the customer's value; its window in FIND. Needs the
# steps of XdotoolSteps.sh.
open_customer_lookup() {
    keys "$MAIN" Tab          # into the grid: MinQuantity's value edits
    keys "$MAIN" Down         # the customer's value
    keys "$MAIN" ctrl+f
    FIND=$(wait_window "^Find record$")
    check $? "Ctrl+F in the customer's cell opens Find record"
    sleep 0.5
}
